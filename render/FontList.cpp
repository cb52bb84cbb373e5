#include "FontList.h"

void FontList::init()
{
    // Each new OpenGL context (a reparented view) calls this again: the
    // glyphs of the old sets belong to the old context, so start afresh.
    sets.clear();
    for (int size : {5, 10, 15, 20}) {
        FontSet set;
        set.init("arial.ttf", size, 4);
        sets.push_back(set);
    }
}

void FontList::draw_text(const TextLabel& label)
{
    if (label.size < 0 || size_t(label.size) >= sets.size())
        return;
    sets[size_t(label.size)].draw(label.text, label.position, label.colour, label.style);
}
