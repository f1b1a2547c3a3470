#include "canvas.h"

#include "common/error.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <string>

namespace orvane {

namespace {

constexpr double outline_width = 1.0;

}  // namespace

Canvas::Canvas(QSize requested_size, QWidget* parent) : QFrame(parent), requested_size_(requested_size)
{
    // The toolkit's default background, whatever colour the parent shows.
    QPalette own = palette();
    own.setColor(QPalette::Window, QGuiApplication::palette().color(QPalette::Window));
    setPalette(own);
    setAutoFillBackground(true);
}

Canvas::ItemId Canvas::create_oval(const QRectF& box, const QColor& fill, const QStringList& tags)
{
    return add_item(Item{0, ItemKind::Oval, box.normalized(), fill, {}, tags});
}

Canvas::ItemId Canvas::create_image(QPoint north_west, const QPixmap& image, const QStringList& tags)
{
    return add_item(Item{0, ItemKind::Image, QRectF(north_west, image.size()), {}, image, tags});
}

Canvas::ItemId Canvas::add_item(Item item)
{
    item.id = next_id_++;
    items_.push_back(std::move(item));
    update();
    return items_.back().id;
}

std::vector<Canvas::ItemId> Canvas::items() const
{
    std::vector<ItemId> ids;
    ids.reserve(items_.size());
    for (const Item& item : items_) {
        ids.push_back(item.id);
    }
    return ids;
}

std::vector<Canvas::ItemId> Canvas::find_withtag(const QString& tag) const
{
    std::vector<ItemId> ids;
    for (const Item& item : items_) {
        if (item.tags.contains(tag)) {
            ids.push_back(item.id);
        }
    }
    return ids;
}

std::optional<Canvas::ItemId> Canvas::item_at(QPoint point) const
{
    const auto topmost =
        std::find_if(items_.rbegin(), items_.rend(), [point](const Item& item) { return is_under(item, point); });
    if (topmost == items_.rend()) {
        return std::nullopt;
    }
    return topmost->id;
}

bool Canvas::is_under(const Item& item, QPoint point)
{
    if (item.kind == ItemKind::Image) {
        return item.box.adjusted(-close_enough, -close_enough, close_enough, close_enough).contains(point);
    }
    // A filled oval: inside the ellipse grown by the outline's outer half
    // and the pointer's tolerance.
    const double grow = outline_width / 2 + close_enough;
    const double rx = item.box.width() / 2 + grow;
    const double ry = item.box.height() / 2 + grow;
    const double dx = (point.x() - item.box.center().x()) / rx;
    const double dy = (point.y() - item.box.center().y()) / ry;
    return dx * dx + dy * dy <= 1.0;
}

bool Canvas::contains_item(ItemId id) const
{
    return std::any_of(items_.begin(), items_.end(), [id](const Item& item) { return item.id == id; });
}

const Canvas::Item& Canvas::item(ItemId id) const
{
    const auto found = std::find_if(items_.begin(), items_.end(), [id](const Item& item) { return item.id == id; });
    if (found == items_.end()) {
        throw Error("canvas: there is no item " + std::to_string(id));
    }
    return *found;
}

Canvas::ItemKind Canvas::kind(ItemId id) const
{
    return item(id).kind;
}

QRectF Canvas::bbox(ItemId id) const
{
    return item(id).box;
}

QStringList Canvas::tags(ItemId id) const
{
    return item(id).tags;
}

QColor Canvas::fill(ItemId id) const
{
    return item(id).fill;
}

QPixmap Canvas::image(ItemId id) const
{
    return item(id).image;
}

void Canvas::delete_item(ItemId id)
{
    std::erase_if(items_, [id](const Item& item) { return item.id == id; });
    update();
}

void Canvas::delete_withtag(const QString& tag)
{
    std::erase_if(items_, [&tag](const Item& item) { return item.tags.contains(tag); });
    update();
}

QSize Canvas::sizeHint() const
{
    return requested_size_;
}

QSize Canvas::minimumSizeHint() const
{
    // Like a canvas that does not scroll, it may be squeezed to its border.
    return {2 * frameWidth(), 2 * frameWidth()};
}

void Canvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Item& item : items_) {
        if (item.kind == ItemKind::Image) {
            painter.drawPixmap(item.box.topLeft(), item.image);
        } else {
            painter.setPen(QPen(Qt::black, outline_width));
            painter.setBrush(item.fill);
            painter.drawEllipse(item.box);
        }
    }
    painter.restore();  // the frame is drawn with a clean painter
    drawFrame(&painter);
}

void Canvas::mousePressEvent(QMouseEvent* event)
{
    emit mouse_pressed(*event);
}

}  // namespace orvane
