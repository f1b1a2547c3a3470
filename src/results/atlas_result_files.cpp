#include "atlas_result_files.h"

#include "atlas_result_json.h"
#include "common/error.h"
#include "common/exclusive_files.h"
#include "common/write_all.h"

#include <QDir>

namespace orvane {
namespace {

struct Output {
    QString path;
    std::string text;
};

// Writes every claimed file; on a failure, removes them all.
void write_claimed(std::vector<std::unique_ptr<QFile>>& files, const std::vector<Output>& outputs)
{
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (write_all(*files[i], outputs[i].text)) continue;
        const std::string name = outputs[i].path.toStdString();
        const std::string reason = remove_cut_file(files[i]);
        for (auto& file : files) {
            if (file) file->remove();
        }
        throw Error(name + ": cannot write: " + reason);
    }
    files.clear();
}

std::vector<NewFile> new_files(const std::vector<Output>& outputs)
{
    std::vector<NewFile> files;
    for (const Output& output : outputs) files.push_back({output.path, output.path.toStdString()});
    return files;
}

}  // namespace

AtlasResultFiles write_atlas_result_pair(const AtlasResult& result, const QString& folder, const QDate& date)
{
    const std::vector<std::string> texts = {atlas_result_json(result), atlas_result_csv(result)};
    const QString base = date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("-atlas");
    for (int number = 0;; ++number) {
        const QString name = number == 0 ? base : base + QLatin1Char('_') + QString::number(number);
        const std::vector<Output> outputs = {{QDir(folder).filePath(name + QStringLiteral(".json")), texts[0]},
                                             {QDir(folder).filePath(name + QStringLiteral(".csv")), texts[1]}};
        if (name_exists(outputs[0].path) || name_exists(outputs[1].path)) continue;
        auto claimed = claim_new_files(new_files(outputs));
        if (claimed.empty()) continue;
        write_claimed(claimed, outputs);
        return {outputs[0].path, outputs[1].path};
    }
}

AtlasResultFiles write_atlas_result_files(const AtlasResult& result, const QString& json, const QString& csv)
{
    std::vector<Output> outputs;
    if (!json.isEmpty()) outputs.push_back({json, atlas_result_json(result)});
    if (!csv.isEmpty()) outputs.push_back({csv, atlas_result_csv(result)});
    for (const Output& output : outputs) refuse_existing_output(output.path);
    auto claimed = claim_new_files(new_files(outputs));
    if (claimed.size() != outputs.size()) {
        throw Error((name_exists(outputs[0].path) ? outputs[0] : outputs.back()).path.toStdString() +
                    ": already exists; not overwritten");
    }
    write_claimed(claimed, outputs);
    return {json, csv};
}

}  // namespace orvane
