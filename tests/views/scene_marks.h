#pragma once

#include "views/result_scenes.h"

#include <QGraphicsItem>
#include <QGraphicsScene>

#include <vector>

namespace orvane::testing {

// The items of a scene that carry `mark` (kMarkKey), bottom to top.
inline std::vector<QGraphicsItem*> marks(const QGraphicsScene& scene, SceneMark mark)
{
    std::vector<QGraphicsItem*> found;
    for (QGraphicsItem* item : scene.items(Qt::AscendingOrder)) {
        if (item->data(kMarkKey).isValid() && item->data(kMarkKey).toInt() == int(mark)) found.push_back(item);
    }
    return found;
}

}  // namespace orvane::testing
