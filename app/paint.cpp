/*
 * Paints the client area in layers from back to front: the background around the scene's viewport,
 * the panel and titles, then the scene. Over those come the hints for the current page, the three
 * figures, the information lines and the status bar. Every value comes from the shared State and
 * its controller.
 */
#include "app/paint.h"

#include <algorithm>

#include "app/panel.h"
#include "app/scene.h"
#include "app/state.h"
#include "app/view.h"
#include "lab/lab.h"

namespace ombrel {

namespace {

// Fills `outer` but for `hole`, which its owner fills itself: the scene's
// area is about half the window, filled twice in every frame otherwise.
void fillAround(platform::Surface& surface, platform::Rect outer, platform::Rect hole, platform::Color color)
{
    // Each edge of the hole is clamped into outer, and bottom and right can be no less than top
    // and left, so no band gets a negative size when the hole reaches outside.
    int const top = std::clamp(hole.top, outer.top, outer.bottom);
    int const bottom = std::clamp(hole.bottom, top, outer.bottom);
    int const left = std::clamp(hole.left, outer.left, outer.right);
    int const right = std::clamp(hole.right, left, outer.right);
    // Four bands: the full width above the hole, the parts left and right of it, and the full
    // width below.
    surface.fill({outer.left, outer.top, outer.right, top}, color);
    surface.fill({outer.left, top, left, bottom}, color);
    surface.fill({right, top, outer.right, bottom}, color);
    surface.fill({outer.left, bottom, outer.right, outer.bottom}, color);
}

} // namespace

void paint(platform::Surface& surface)
{
    State& s = state();
    // Before the controller exists there is nothing to read, and the window stays unpainted.
    if (!s.lab)
        return;
    Lab const& lab = *s.lab;
    int const w = s.width;
    int const h = s.height;

    // The scene fills its own area.
    fillAround(surface, {0, 0, w, h}, viewport(w, sceneBottomOf(h)), palette::background);
    surface.fill({0, 112, 350, h - 34}, palette::panel);
    text(surface, 24, 19, u"VESK / OMBREL", palette::green, s.titleFont);
    text(surface, 26, 57, u"生物演化实验室     01 — EVOLUTION LAB", palette::greyGreen, s.smallFont);

    // The scene fills its viewport itself, the area fillAround left out.
    scene(surface);

    text(surface, 20, 170, s.atlasMode ? u"成功复制图鉴" : u"环境与投放参数", palette::light, s.font);
    if (s.atlasMode) {
        text(surface, 20, 201, u"按块类型与连接拓扑归类，点击查看结构。", palette::greyGreen, s.smallFont);
        text(surface, 20, 710, u"载入图鉴恢复参数；重置可重建初始环境。", palette::greyGreen, s.smallFont);
        text(surface, 20, 735, u"投放选中物种可继续观察其生存与复制。", palette::greyGreen, s.smallFont);
    } else {
        text(surface, 20, 201, u"修改后点击应用；下方按钮切换参数页。", palette::greyGreen, s.smallFont);
        text(surface, 20, 754, u"固定 60 Hz；数量预算可在第二页调整。", palette::greyGreen, s.smallFont);
        text(surface, 20, 778, u"骨骸：0 关闭 / 1 开启；倾角相对竖直。", palette::greyGreen, s.smallFont);
    }

    // The figures sit at fixed distances from the bottom: labels 132 pixels up, with their values
    // 24 pixels below them.
    int const labels = h - 132;
    int const values = h - 108;
    text(surface, 388, labels, u"模拟时间", palette::greyGreen, s.smallFont);
    text(surface, 388, values, simulatedTime(lab.steps), palette::light, s.titleFont);
    text(surface, 590, labels, u"活性块 / 食物", palette::greyGreen, s.smallFont);
    text(surface, 590, values, blocksAndFood(lab.ecology), palette::light, s.titleFont);
    text(surface, 812, labels, u"物种 / 本轮复制", palette::greyGreen, s.smallFont);
    text(surface, 812, values, speciesAndReplications(lab.ecology), palette::green, s.titleFont);

    InformationLines const lines = informationLines(s);
    // The upper line is non-empty only for a selected adhesion block.
    if (!lines.upper.empty())
        text(surface, 388, h - 78, lines.upper, palette::greyGreen, s.smallFont);
    text(surface, 388, h - 58, lines.lower, palette::greyGreen, s.smallFont);

    // The status bar covers the last 30 pixels and is drawn last, so nothing paints over it.
    surface.fill({0, h - 30, w, h}, palette::statusBar);
    text(surface, 16, h - 25, s.status, palette::light, s.smallFont);
}

} // namespace ombrel
