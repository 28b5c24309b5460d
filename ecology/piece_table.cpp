#include "ecology/piece_table.h"

#include "ecology/box_bounds.h"
#include "ecology/same_bits.h"
#include "physics/physics.h"

namespace vesk {

namespace {

// The container's whole inside spans a few dozen blocks of world cells.
constexpr std::size_t maxAnswers = 64;

} // namespace

void PieceTable::refresh(Physics const& physics)
{
    focused = false;
    std::size_t const n = physics.pieces.size();
    bool refileAll = poses.size() != n || !filed.active();
    poses.resize(n);
    live.resize(n, 0);
    boxes.resize(n);
    frames.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        MatterPiece const& piece = physics.pieces[k];
        Pose& pose = poses[k];
        bool const alive = live[k] != 0;
        if (alive == piece.alive && sameBits(pose.center, piece.center) &&
            sameBits(pose.halfExtents, piece.halfExtents) && sameBits(pose.orientation, piece.orientation))
            continue;
        refileAll = refileAll || alive != piece.alive;
        pose = {piece.center, piece.halfExtents, piece.orientation};
        live[k] = piece.alive ? 1 : 0;
        frames[k] = frameOf(piece);
        boxes[k] = boundsAt(piece.center, frames[k]);
        if (!refileAll && piece.alive)
            filed.refile(k, boxes[k]);
    }
    if (refileAll)
        filed.rebuild(boxes, live);
}

std::vector<std::uint64_t> const& PieceTable::answer(Physics const& physics, CellRange const& cells)
{
    if (stamp != physics.gridStamp()) {
        stamp = physics.gridStamp();
        answerCount = 0;
        nextAnswer = 0;
    }
    // A bit for every piece: pieces added since an answer was made are in
    // no cell of the unchanged grid.
    std::size_t const words = (physics.pieces.size() + 63) / 64;
    auto const kept = [words](Answer& a) -> std::vector<std::uint64_t> const& {
        if (a.bits.size() < words)
            a.bits.resize(words, 0);
        return a.bits;
    };
    if (lastAnswer < answerCount && answers[lastAnswer].cells == cells)
        return kept(answers[lastAnswer]);
    for (std::size_t k = 0; k < answerCount; ++k)
        if (answers[k].cells == cells) {
            lastAnswer = k;
            return kept(answers[k]);
        }
    if (nextAnswer == answers.size())
        answers.emplace_back();
    Answer& slot = answers[nextAnswer];
    nextAnswer = (nextAnswer + 1) % maxAnswers;
    answerCount = std::min(answerCount + 1, maxAnswers);
    lastAnswer = static_cast<std::size_t>(&slot - answers.data());
    slot.cells = cells;
    slot.bits.assign(words, 0);
    physics.markQuery(cells, slot.bits);
    return slot.bits;
}

std::span<std::uint32_t const> PieceTable::candidates(Physics const& physics, Box const& query, Box const& reach)
{
    if (!worldGridWalks(query)) {
        // A box the world scans its list for depends on the pieces themselves.
        out = physics.query(query);
        return out;
    }
    if (poses.size() != physics.pieces.size())
        refresh(physics); // pieces were added since the last refresh
    std::vector<std::uint64_t> const& listed = answer(physics, worldCells(query));
    bool const inFocus = focused && inside(focusRegion, reach);
    if (!inFocus)
        filed.near(reach, nearby);
    // Kept without a branch per candidate: whether the query lists a
    // candidate is as good as random. Every filed position has its bit.
    std::vector<std::uint32_t> const& near = inFocus ? focusList : nearby;
    if (out.size() < near.size())
        out.resize(near.size());
    std::size_t kept = 0;
    for (std::uint32_t k : near) {
        out[kept] = k + 1;
        kept += listed[k >> 6] >> (k & 63) & 1;
    }
    return {out.data(), kept};
}

void PieceTable::focus(Box const& region)
{
    focusRegion = region;
    filed.near(region, focusList);
    // The cells hand out more than meets the region (pieces filed
    // everywhere among them); no box within it meets the others.
    std::erase_if(focusList, [&](std::uint32_t k) { return !overlaps(boxes[k], region); });
    focused = true;
}

std::span<std::uint32_t const> PieceTable::meeting(Physics const& physics, Box const& box)
{
    std::span<std::uint32_t const> const listed = candidates(physics, box, box);
    if (!worldGridWalks(box))
        return listed;
    std::size_t kept = 0;
    for (std::uint32_t id : listed) {
        out[kept] = id;
        kept += overlaps(boxes[id - 1], box);
    }
    return {out.data(), kept};
}

} // namespace vesk
