#include "markers.h"

#include "common/error.h"

#include <QMouseEvent>

#include <algorithm>
#include <iostream>

namespace orvane {

Markers::Markers(std::ostream& echo) : echo_(&echo) {}

Markers::Markers() : Markers(std::cout) {}

MarkerTable Markers::marker_table() const
{
    std::vector<QPoint> positions;
    positions.reserve(marker_list_.size());
    for (const Entry& entry : marker_list_) {
        positions.emplace_back(entry.x, entry.y);
    }
    return number_markers(positions);
}

void Markers::add_marker(int x, int y, Canvas& canvas, const QString& color)
{
    const QRectF box(QPointF(x - radius, y - radius), QPointF(x + radius, y + radius));
    const Canvas::ItemId item = canvas.create_oval(box, QColor(color), {tag});
    marker_list_.push_back({item, current_ID_, x, y});
    ++current_ID_;
    *echo_ << marker_list_text() << '\n' << std::flush;
}

void Markers::delete_marker(const QMouseEvent& event, Canvas& canvas)
{
    const QPoint pointer = event.position().toPoint();
    const auto current = canvas.item_at(pointer);
    if (!current) {
        throw Error("delete marker: there is no item under the pointer at (" + std::to_string(pointer.x()) + ", " +
                    std::to_string(pointer.y()) + ")");
    }
    const auto entry = std::find_if(marker_list_.begin(), marker_list_.end(),
                                    [&current](const Markers::Entry& e) { return e.item == *current; });
    if (entry == marker_list_.end()) {
        throw Error("delete marker: the item under the pointer (" + std::to_string(*current) + ") is not a marker");
    }
    marker_list_.erase(entry);
    canvas.delete_item(*current);
}

void Markers::clear_all(Canvas& canvas)
{
    canvas.delete_withtag(tag);
    current_ID_ = 1;
    marker_list_.clear();
}

std::string Markers::marker_list_text() const
{
    std::string text = "{";
    for (const Markers::Entry& entry : marker_list_) {
        if (text.size() > 1) {
            text += ", ";
        }
        text += std::to_string(entry.item) + ": {'ID': " + std::to_string(entry.ID) +
                ", 'x': " + std::to_string(entry.x) + ", 'y': " + std::to_string(entry.y) + "}";
    }
    return text + "}";
}

}  // namespace orvane
