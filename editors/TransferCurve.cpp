#include "TransferCurve.h"

#include <algorithm>

void TransferCurve::init(float size_, int origin_, int radius_)
{
    size = size_;
    origin = float(origin_);
    radius = float(radius_);
    reset();
}

void TransferCurve::reset()
{
    // A reset can come while a button is held (Close during a drag): the
    // release that would let go never reaches this curve.
    selected = -1;
    hasPending = 0;
    spline.set(4, 256, 2);
    set_default_points();
    spline.compute();
}

// The inner points at the Greville abscissae make the quadratic the straight
// diagonal: the identity transfer.
void TransferCurve::set_default_points()
{
    const float o = origin;
    const float s = size;
    spline.points[0] = Vector(o, o + s, 0, 1);
    spline.points[1] = Vector(o + s / 4, o + 3 * s / 4, 0, 1);
    spline.points[2] = Vector(o + 3 * s / 4, o + s / 4, 0, 1);
    spline.points[3] = Vector(o + s, o, 0, 1);
}

bool TransferCurve::pick_point(int x, int y)
{
    const std::vector<Vector>& p = spline.points;
    for (int i = 0; i < int(p.size()); ++i) {
        if (p[i].x - radius <= x && x <= p[i].x + radius && p[i].y - radius <= y && y <= p[i].y + radius) {
            selected = i;
            return true;
        }
    }
    return false;
}

void TransferCurve::add_point(int x, int y)
{
    if (x < origin || x > origin + size || y < origin || y > origin + size)
        return;
    spline.points.push_back(Vector(float(x), float(y), 0, 1));
    ++spline.n;
    sort_points(0, last_index());
    constrain_points();
    clamp_selected();
    spline.compute();
    select_last_at(float(x));
}

void TransferCurve::move_point(int x, int y)
{
    if (hasPending == 1) {
        if (x < pendingLeft)
            x = int(pendingLeft + radius);
        if (x > pendingRight)
            x = int(pendingRight - radius);
        pending = Vector(float(x), float(y), 0, 1);
    } else if (has_selection()) {
        spline.points[std::size_t(selected)] = Vector(float(x), float(y), 0, 1);
    } else {
        return;
    }
    constrain_points();
    clamp_selected();
    spline.compute();
}

bool TransferCurve::in_band(float y) const
{
    return origin / 2 < y && y < origin + size + origin / 2;
}

void TransferCurve::constrain_points()
{
    std::vector<Vector>& p = spline.points;
    const float o = origin;
    const float s = size;
    if (has_selection()) {
        const int last = last_index();
        p[0].x = o;
        p[last].x = o + s;
        Vector& q = p[selected];
        if (p.size() == 4) {
            if (q.x < o)
                q.x = o - 1;
            if (q.x > o + s)
                q.x = o + s - 1;
            if (q.y < o)
                q.y = o;
            if (q.y > o + s)
                q.y = o + s - 1;
        } else if (in_band(q.y)) {
            q.y = std::clamp(q.y, o, o + s);
        } else if (selected == 0 || selected == last) {
            q.y = std::clamp(q.y, o, o + s);
            return;
        } else {
            pending = q;
            pendingLeft = p[selected - 1].x;
            pendingRight = p[selected + 1].x;
            delete_point();
            hasPending = 1;
            selected = -1;
        }
    }
    if (hasPending == 1 && in_band(pending.y)) {
        // It rejoins inside the box, so that no sample leaves it.
        pending.x = std::clamp(pending.x, o, o + s);
        pending.y = std::clamp(pending.y, o, o + s);
        p.push_back(pending);
        ++spline.n;
        sort_points(0, last_index());
        select_last_at(pending.x);
        spline.compute();
        hasPending = 0;
    }
}

void TransferCurve::delete_point()
{
    if (spline.points.size() < 5 || selected <= 0 || selected >= last_index())
        return;
    spline.points.erase(spline.points.begin() + selected);
    --spline.n;
    // `selected` still names the removed index, now the point after it.
    constrain_points();
    clamp_selected();
    spline.compute();
}

void TransferCurve::clamp_selected()
{
    std::vector<Vector>& p = spline.points;
    if (selected <= 0 || selected >= last_index())
        return;
    Vector& q = p[selected];
    const float left = p[selected - 1].x;
    const float right = p[selected + 1].x;
    const float wanted = q.x;
    if (q.x < left)
        q.x = left + radius;
    if (q.x > right)
        q.x = right - radius;
    // Neighbours closer than the radius leave no room to keep it off them:
    // the point stops on the one it was dragged past.
    if (q.x < left || q.x > right)
        q.x = wanted < left ? left : right;
}

// Stable, so a point appended at the x of others ends up after them.
void TransferCurve::sort_points(int first, int last)
{
    std::vector<Vector>& p = spline.points;
    if (first < 0 || last >= int(p.size()) || first >= last)
        return;
    std::stable_sort(p.begin() + first, p.begin() + last + 1,
                     [](const Vector& a, const Vector& b) { return a.x < b.x; });
}

void TransferCurve::select_last_at(float x)
{
    const std::vector<Vector>& p = spline.points;
    for (int i = last_index(); i >= 0; --i) {
        if (p[i].x == x) {
            selected = i;
            return;
        }
    }
}
