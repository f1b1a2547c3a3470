#include "position_model.h"

#include "common/error.h"

namespace orvane {

std::string_view position_model_name(PositionModel model)
{
    return model == PositionModel::Rigorous ? "rigorous" : "classic";
}

std::optional<PositionModel> position_model_named(std::string_view name)
{
    if (name == "classic") return PositionModel::Classic;
    if (name == "rigorous") return PositionModel::Rigorous;
    return std::nullopt;
}

std::string_view position_model_title(PositionModel model)
{
    return model == PositionModel::Rigorous ? "Space motion and precession" : "Linear (classic)";
}

int last_ybp_of(PositionModel model)
{
    return model == PositionModel::Rigorous ? kRigorousModelLastYbp : kClassicModelLastYbp;
}

std::string ybp_range_text(PositionModel model)
{
    const std::string digits = std::to_string(last_ybp_of(model));
    std::string years;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) years += ',';
        years += digits[i];
    }
    return "0 to " + years;
}

void check_in_model_range(int ybp, PositionModel model, const std::string& what)
{
    if (ybp > last_ybp_of(model)) {
        throw Error(what + ", " + std::to_string(ybp) + ", is beyond the " + std::string(position_model_name(model)) +
                    " model's range: " + ybp_range_text(model) + " years before present");
    }
}

}  // namespace orvane
