/*
 * Places the tiles of a column and moves its visible window of slots. LayOutColumn feeds slots 1
 * to count in order through one ColumnLayout, which grows the form until the height limit, records
 * the last tile that fit and gives every tile a top one pitch below the previous. That Last then
 * sets the arrows. The scroll steps shift tops inside a TileList by one tile and return what
 * changed for the window to apply.
 */
#include "layout.h"

namespace kovalt {

ColumnLayout::ColumnLayout(int screenHeight, int tileHeight)
    : m_limit(HeightLimit(screenHeight)), m_tileHeight(tileHeight) {}

TilePlacement ColumnLayout::Place(int j) {
    TilePlacement placement;
    // Form height with j tiles is j pitches plus 35. Example: screen 600 and tile height 50 give
    // limit 538 and pitch 55; j = 9 gives 530 and fits, while j = 10 gives 585, so m_last becomes
    // 9.
    const int height = j * TilePitch(m_tileHeight) + 35;
    if (height < m_limit)
        placement.formHeight = height;
    else if (m_last == 0)
        m_last = j - 1;
    // Once m_last is set, this tile and every later one stay off the form, though each still gets
    // its top.
    placement.shown = m_last == 0;
    placement.top = m_top;
    m_top += TilePitch(m_tileHeight);
    return placement;
}

int ColumnLayout::Finish(int count) {
    if (m_last == 0) m_last = count;
    return m_last;
}

ColumnLayoutResult LayOutColumn(int screenHeight, int tileHeight, int count, int formHeight) {
    ColumnLayoutResult result;
    ColumnLayout layout(screenHeight, tileHeight);
    result.formHeight = formHeight;
    for (int j = 1; j <= count; ++j) {
        const TilePlacement placement = layout.Place(j);
        // Placements past the limit carry 0, so the form keeps the height of the last tile that
        // fit, or the given formHeight when none did.
        if (placement.formHeight > 0) result.formHeight = placement.formHeight;
        result.tiles.append(placement);
    }
    result.Last = layout.Finish(count);
    result.formTop = CentredTop(screenHeight, result.formHeight);
    const ArrowState arrows = ArrowsOf(result.First, result.Last, count);
    result.upArrow = arrows.up;
    result.downArrow = arrows.down;
    return result;
}

ArrowState ArrowsOf(int First, int Last, int Count) {
    return {First > 1, Last < Count};
}

ArrowState ArrowsOf(const TileList& list) {
    return ArrowsOf(list.view.First, list.view.Last, list.view.Count);
}

namespace {
bool RedFrame(const TileList& list, int k) {
    return list.view.ServerMode && list[k].server.aktivni;
}
} // namespace

ScrollStep ScrollDownStep(TileList& list) {
    ScrollStep step;
    if (list.view.Last >= list.view.Count || list.view.First < 1 || list.view.Last < 1) return step;
    step.refreshArrows = true;
    int found = 0;
    for (int k = list.view.Last; k <= MaxTiles; ++k) {
        if (list[k].top == -1) break;
        if (list[k].top == 0) {
            found = k;
            break;
        }
    }
    if (found == 0) return step;
    // Each shown tile takes the top of the one before it, First goes off the form and found takes
    // Last's old top. Example: First 1, Last 3 at 20, 75, 130 and slot 4 at 0 become 0, 20, 75,
    // 130, with First 2 and Last 4.
    int t = list[list.view.First].top;
    list[list.view.First].top = 0;
    step.leaving = list.view.First;
    for (int m = list.view.First + 1; m <= list.view.Last; ++m) {
        const int s = list[m].top;
        list[m].top = t;
        step.moves.append({m, t});
        t = s;
    }
    list[found].top = t;
    step.entering = found;
    step.enteringTop = t;
    step.enteringRed = RedFrame(list, found);
    list.view.First += 1;
    list.view.Last = found;
    return step;
}

ScrollStep ScrollUpStep(TileList& list) {
    ScrollStep step;
    if (list.view.First <= 1 || list.view.First > MaxTiles || list.view.Last < 1 || list.view.Last > MaxTiles)
        return step;
    step.refreshArrows = true;
    int found = 0;
    for (int k = list.view.First; k >= 1; --k) {
        if (list[k].top == 0) {
            found = k;
            break;
        }
    }
    if (found == 0) return step;
    // This mirrors the down step. Example: First 2, Last 4 at 20, 75, 130 with slot 1 at 0 leave
    // slots 1 to 3 at 20, 75, 130 and slot 4 at 0, with First 1 and Last 3.
    int t = list[list.view.Last].top;
    list[list.view.Last].top = 0;
    step.leaving = list.view.Last;
    for (int m = list.view.Last - 1; m >= list.view.First; --m) {
        const int s = list[m].top;
        list[m].top = t;
        step.moves.append({m, t});
        t = s;
    }
    list[found].top = t;
    step.entering = found;
    step.enteringTop = t;
    step.enteringRed = RedFrame(list, found);
    list.view.First = found;
    list.view.Last -= 1;
    return step;
}

} // namespace kovalt
