#pragma once

#include "atlas_result.h"

#include <QDate>
#include <QString>

#include <string>

namespace orvane {

// The files an atlas search wrote, as their paths were given or made.
struct AtlasResultFiles {
    QString json;  // empty: not written
    QString csv;   // empty: not written
};

// Writes the atlas result's JSON and CSV as a pair in `folder`, under the
// first free name of the sequence "<date>-atlas", "<date>-atlas_1", ...
// (date as yyyy-MM-dd) with ".json" and ".csv". A name is taken when
// anything of either name exists. Both files are claimed by exclusive
// creation, the JSON first: when the CSV's name is taken meanwhile, the
// JSON claimed is removed again and the next name tried. A failed write
// removes both files and throws Error naming the file.
AtlasResultFiles write_atlas_result_pair(const AtlasResult& result, const QString& folder, const QDate& date);

// Writes the JSON to `json` and the CSV to `csv` (an empty path: that file
// is not written). Neither may exist: anything of either name is refused
// with Error (refuse_existing_output), never overwritten, and nothing is
// written. A failed write
// removes both files and throws Error naming the file.
AtlasResultFiles write_atlas_result_files(const AtlasResult& result, const QString& json, const QString& csv);

}  // namespace orvane
