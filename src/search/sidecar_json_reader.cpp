/*
 * Reads a JSON result document strictly into a ResultSidecar, and lets other documents read a
 * pattern, a position model or a single candidate by the same rules. parse_sidecar hands the root
 * object to SidecarParser::document, which checks the format and then descends section by section,
 * passing each value's path down so that a failure can name its place. The pattern has to be read
 * before the rankings, because its marker table fixes how many stars a candidate holds and which
 * marker each star names. The parser's methods are const and return what they build, so sections
 * share data only through arguments.
 */
#include "common/error.h"
#include "json_value_reader.h"
#include "sidecar_json.h"
#include "sidecar_json_parts.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace orvane {
namespace {

constexpr std::int64_t kIntMin = JsonValueReader::kIntMin;
constexpr std::int64_t kIntMax = JsonValueReader::kIntMax;

// Reads the values of one document; every failure names the file and the
// value's path from the document's root ("rankings.angle[0].fit.rms_px").
class SidecarParser : public JsonValueReader {
public:
    explicit SidecarParser(std::string file_name) : JsonValueReader(std::move(file_name)) {}

    ResultSidecar document(const QJsonObject& root) const
    {
        // Checked before any other key, so that a document of another kind is refused for its
        // format and not for some member it happens to lack.
        check_format(root, kSidecarFormat, kSidecarVersion, "a search result file", "result file");
        ResultSidecar sidecar;
        sidecar.tool = text(member(root, "", "tool"), "tool");
        sidecar.created = text(member(root, "", "created"), "created");
        sidecar.pattern = pattern(object(member(root, "", "pattern"), "pattern"));
        sidecar.map = map(object(member(root, "", "map"), "map"));
        sidecar.settings = settings(object(member(root, "", "settings"), "settings"));
        const QJsonObject rankings = object(member(root, "", "rankings"), "rankings");
        // With `verified` false a candidate must carry its three scores, while its fit and the
        // stars of single markers may be null.
        sidecar.by_distance = ranking(rankings, "rankings", "distance", sidecar.pattern.markers, false);
        sidecar.by_angle = ranking(rankings, "rankings", "angle", sidecar.pattern.markers, false);
        // The key is optional, so its presence is tested before ranking() asks for it. An empty
        // list still counts as present: by_verified then holds an empty vector, and the radius is
        // required all the same.
        if (rankings.contains(QLatin1String("verified"))) {
            sidecar.by_verified = ranking(rankings, "rankings", "verified", sidecar.pattern.markers, true);
        }
        // Both come from the verified matcher, or neither (a sidecar written before it).
        if (sidecar.by_verified.has_value() != sidecar.settings.radius_percent.has_value()) {
            // The path names the half that is absent: the radius when the verified ranking was
            // read, otherwise the ranking.
            fail(sidecar.by_verified ? "settings.radius_percent" : "rankings.verified",
                 "missing (rankings.verified and settings.radius_percent come together)");
        }
        return sidecar;
    }

    SidecarInput input(const QJsonObject& object, const std::string& where) const
    {
        return {text_or_null(object, where, "path"), text_or_null(object, where, "sha256")};
    }

    MarkerTable markers(const QJsonArray& list, const std::string& where) const
    {
        MarkerTable table;
        table.reserve(static_cast<std::size_t>(list.size()));
        for (qsizetype i = 0; i < list.size(); ++i) {
            const std::string at = json_item(where, i);
            const QJsonObject marker = object(list[i], at);
            // The bounds are those of int, so the narrowing casts here keep the value. Coordinates
            // may be negative.
            table.push_back({text(member(marker, at, "id"), at + ".id"),
                             int(integer(member(marker, at, "x"), at + ".x", kIntMin, kIntMax)),
                             int(integer(member(marker, at, "y"), at + ".y", kIntMin, kIntMax))});
            // An id must be the marker's one-based position: item 0 has to say "1" and item 4 "5".
            // star() later pairs stars with markers by position and compares these ids, so a gap
            // or a swap is refused here already.
            if (table.back().id != std::to_string(i + 1))
                fail(at + ".id", "expected \"" + std::to_string(i + 1) + "\"");
        }
        return table;
    }

    SidecarPattern pattern(const QJsonObject& object) const
    {
        SidecarPattern pattern{
            input(object, "pattern"),
            markers(array(member(object, "pattern", "markers"), "pattern.markers"), "pattern.markers"),
            {}};
        // The key has to be there but may be null, which leaves pattern.image empty. When a size
        // is given, both sides must be at least 1.
        const QJsonValue image = member(object, "pattern", "image");
        if (!image.isNull()) {
            // `this->` is needed because the parameter `object` hides the inherited method of that
            // name.
            const QJsonObject size = this->object(image, "pattern.image");
            pattern.image =
                ImageSize{int(integer(member(size, "pattern.image", "width"), "pattern.image.width", 1, kIntMax)),
                          int(integer(member(size, "pattern.image", "height"), "pattern.image.height", 1, kIntMax))};
        }
        return pattern;
    }

    SidecarMap map(const QJsonObject& object) const
    {
        // Items in braces are evaluated from left to right, so when several values are bad the
        // first one in this order is reported.
        return {input(object, "map"),
                int(integer(member(object, "map", "ybp"), "map.ybp", kIntMin, kIntMax)),
                int(integer(member(object, "map", "latitude"), "map.latitude", -90, 90)),
                number(member(object, "map", "mag_limit"), "map.mag_limit"),
                int(integer(member(object, "map", "neighbours"), "map.neighbours", 0, kIntMax)),
                read_position_model(*this, object, "map")};
    }

    SidecarSettings settings(const QJsonObject& object) const
    {
        SidecarSettings settings{number(member(object, "settings", "dist_dev"), "settings.dist_dev"),
                                 number(member(object, "settings", "ang_dev"), "settings.ang_dev"),
                                 boolean(member(object, "settings", "debug"), "settings.debug")};
        // Only the radius may be missing from the settings. Whether it may be missing in this
        // document is decided in document(), once the rankings are known.
        if (object.contains(QLatin1String("radius_percent"))) {
            const char* where = "settings.radius_percent";
            const double radius = number(member(object, "settings", "radius_percent"), where);
            // Zero is refused and the upper limit itself is accepted.
            if (radius <= 0 || radius > kMaxMatchRadiusPercent) {
                // QString::number gives a short text such as "50", where std::to_string would give
                // "50.000000".
                fail(where,
                     "expected a number above 0 and at most " + QString::number(kMaxMatchRadiusPercent).toStdString());
            }
            settings.radius_percent = radius;
        }
        return settings;
    }

    // A marker without a star has every star field null.
    SidecarStar star(const QJsonObject& object, const std::string& where, const MarkerRecord& marker, bool fitted) const
    {
        SidecarStar star;
        star.marker = text(member(object, where, "marker"), where + ".marker");
        // The star at position i must name marker i, so stars listed in another order are refused
        // even when the set is complete.
        if (star.marker != marker.id) fail(where + ".marker", "expected \"" + marker.id + "\"");
        star.x = int(integer(member(object, where, "x"), where + ".x", kIntMin, kIntMax));
        star.y = int(integer(member(object, where, "y"), where + ".y", kIntMin, kIntMax));
        const QJsonValue hip = member(object, where, "hip");
        // Zero is a valid number here and only null means that no star was found, so later code
        // has to test the optional and not its value.
        if (!hip.isNull()) star.hip = std::int32_t(integer(hip, where + ".hip", 0, kIntMax));
        star.label = text_or_null(object, where, "label");
        const std::optional<double> mag = number_or_null(object, where, "mag");
        const std::optional<double> ra = number_or_null(object, where, "ra_epoch");
        const std::optional<double> de = number_or_null(object, where, "de_epoch");
        star.residual_px = number_or_null(object, where, "residual_px");
        // residual_px is left out on purpose: a matched star has none when its candidate has no
        // fit.
        const bool complete = !star.label.empty() && mag && ra && de;
        const bool empty = star.label.empty() && !mag && !ra && !de && !star.residual_px;
        // hip picks the rule to apply. With a number, label, mag, ra_epoch and de_epoch must all
        // be given; with null, those four and residual_px must all be null. A null hip beside a
        // mag of 3.2 is therefore refused.
        if (star.hip ? !complete : !empty) {
            fail(where, star.hip ? "a star needs its label, mag, ra_epoch and de_epoch"
                                 : "a marker without a star (hip null) has every star field null");
        }
        // A residual is measured against a fit, so it cannot stand without one. The reverse is
        // allowed: a star of a fitted candidate may have a null residual.
        if (star.residual_px && !fitted) fail(where + ".residual_px", "expected null for a candidate without a fit");
        // Without a star these three become 0, which is also a possible real value. Ask star.hip
        // before using them.
        star.mag = mag.value_or(0);
        star.ra_epoch = ra.value_or(0);
        star.de_epoch = de.value_or(0);
        return star;
    }

    std::optional<SidecarFit> fit(const QJsonValue& value, const std::string& where) const
    {
        // Null is accepted for either kind of ranking here; candidate() adds the stricter rule for
        // the verified one.
        if (value.isNull()) return std::nullopt;
        const QJsonObject fit = object(value, where);
        return SidecarFit{number(member(fit, where, "rms_px"), where + ".rms_px"),
                          number(member(fit, where, "rms_fraction"), where + ".rms_fraction"),
                          number(member(fit, where, "deg_per_100px"), where + ".deg_per_100px"),
                          number(member(fit, where, "rotation_deg"), where + ".rotation_deg")};
    }

    // A key that the verified ranking holds as null: the specified search's scores.
    void null_member(const QJsonObject& object, const std::string& where, const char* key) const
    {
        // The value is fetched through member(), as for a required key, so null has to be written
        // out in the document.
        if (!member(object, where, key).isNull()) {
            fail(json_member_path(where, key), "expected null in the verified ranking");
        }
    }

    // The specified search's scores; null in the verified ranking, whose
    // candidates always have a fit and a star for every marker.
    void scores(const QJsonObject& object, const std::string& where, bool verified, SidecarCandidate& candidate) const
    {
        if (verified) {
            // The early return leaves matches, diff_d and diff_a unset in the candidate, which the
            // writer turns back into nulls.
            for (const char* key : {"matches", "diff_d", "diff_a"}) null_member(object, where, key);
            return;
        }
        // The count is read with the full range of std::uint32_t, whose maximum of 4294967295 lies
        // above kIntMax, so the cast cannot cut it.
        candidate.matches = std::uint32_t(integer(member(object, where, "matches"), where + ".matches", 0,
                                                  std::numeric_limits<std::uint32_t>::max()));
        candidate.diff_d = number(member(object, where, "diff_d"), where + ".diff_d");
        candidate.diff_a = number(member(object, where, "diff_a"), where + ".diff_a");
    }

    SidecarCandidate candidate(const QJsonObject& object, const std::string& where, int rank,
                               const MarkerTable& markers, bool verified) const
    {
        SidecarCandidate candidate;
        candidate.rank = int(integer(member(object, where, "rank"), where + ".rank", 1, kIntMax));
        // The rank is given by the caller and not merely read, so a list with a repeated, skipped
        // or reordered rank fails at the first wrong candidate.
        if (candidate.rank != rank) fail(where + ".rank", "expected " + std::to_string(rank));
        scores(object, where, verified, candidate);
        // The fit is read before the stars because star() must know whether residuals are allowed.
        candidate.fit = fit(member(object, where, "fit"), where + ".fit");
        if (verified && !candidate.fit) fail(where + ".fit", "expected an object in the verified ranking");
        const QJsonArray stars = array(member(object, where, "stars"), where + ".stars");
        // This has to come before the loop, which indexes `markers` with the star's position and
        // would run past its end on a longer list.
        if (std::size_t(stars.size()) != markers.size()) {
            fail(where + ".stars", "expected one star per marker (" + std::to_string(markers.size()) + "), not " +
                                       std::to_string(stars.size()));
        }
        candidate.stars.reserve(markers.size());
        for (qsizetype i = 0; i < stars.size(); ++i) {
            const std::string at = json_item(where + ".stars", i);
            candidate.stars.push_back(
                star(this->object(stars[i], at), at, markers[std::size_t(i)], candidate.fit.has_value()));
            // star() accepts a null hip as long as the other fields agree with it, so the verified
            // ranking's demand for a star is checked separately.
            if (verified && !candidate.stars.back().hip) fail(at + ".hip", "expected a star in the verified ranking");
        }
        return candidate;
    }

private:
    // `verified`: the verified matcher's ranking, whose candidates have no scores.
    std::vector<SidecarCandidate> ranking(const QJsonObject& rankings, const std::string& where, const char* key,
                                          const MarkerTable& markers, bool verified) const
    {
        const std::string path = json_member_path(where, key);
        const QJsonArray list = array(member(rankings, where, key), path);
        // The length is checked before any candidate is read. A shorter or empty list is fine.
        if (std::size_t(list.size()) > kRankingLength) {
            fail(path, "at most " + std::to_string(kRankingLength) + " candidates, not " + std::to_string(list.size()));
        }
        std::vector<SidecarCandidate> ranking;
        ranking.reserve(std::size_t(list.size()));
        for (qsizetype i = 0; i < list.size(); ++i) {
            const std::string at = json_item(path, i);
            // Ranks count from 1 while paths count from 0: the candidate at rankings.distance[0]
            // must have rank 1.
            ranking.push_back(candidate(object(list[i], at), at, int(i) + 1, markers, verified));
        }
        return ranking;
    }
};

}  // namespace

SidecarPattern read_sidecar_pattern(const JsonValueReader& reader, const QJsonObject& pattern)
{
    // A new parser is made with the reader's file name, so errors name the embedding document. The
    // paths inside pattern() start at "pattern", which is right only when the object is a member
    // of the root.
    return SidecarParser(reader.file_name()).pattern(pattern);
}

PositionModel read_position_model(const JsonValueReader& reader, const QJsonObject& object, const std::string& where)
{
    if (!object.contains(QLatin1String("model"))) return PositionModel::Classic;
    const std::string path = json_member_path(where, "model");
    const std::string name = reader.text(reader.member(object, where, "model"), path);
    const auto found = position_model_named(name);
    // An unknown name is an error and does not fall back to classic; that default is kept for an
    // absent key.
    if (!found) reader.fail(path, "\"" + name + "\" is not a star position model (classic or rigorous)");
    return *found;
}

SidecarCandidate read_sidecar_candidate(const JsonValueReader& reader, const QJsonObject& candidate,
                                        const std::string& where, int rank, const MarkerTable& markers, bool verified)
{
    // `where` is used as the start of every path below the candidate, so the caller's own
    // position, such as "epochs[3].best", appears in the errors.
    return SidecarParser(reader.file_name()).candidate(candidate, where, rank, markers, verified);
}

ResultSidecar parse_sidecar(const QByteArray& bytes, const QString& file_name)
{
    const SidecarParser parser(file_name.toStdString());
    // Two stages: root() turns the bytes into the root object, then document() checks and reads
    // its members.
    return parser.document(parser.root(bytes, "a search result file"));
}

ResultSidecar read_sidecar_file(const QString& path)
{
    // The path serves twice, to open the file and as the name that parse errors give.
    return parse_sidecar(read_json_file(path, kMaxSidecarBytes, "a search result file"), path);
}

}  // namespace orvane
