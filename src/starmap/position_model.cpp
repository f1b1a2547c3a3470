#include "position_model.h"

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

}  // namespace orvane
