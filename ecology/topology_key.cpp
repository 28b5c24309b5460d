#include "ecology/topology_key.h"

#include <algorithm>
#include <bit>
#include <numeric>
#include <stdexcept>
#include <utility>
#include <vector>

#include "ecology/ecology.h"

namespace vesk {

namespace {

using Cell = std::vector<std::uint32_t>;
using Partition = std::vector<Cell>;
using Permutation = std::vector<std::uint32_t>;

// Bonds as rows of bits, so that neighbour counts and twin tests are word
// operations.
struct Graph {
    std::size_t n = 0;
    std::size_t words = 0;
    std::vector<std::uint64_t> bits; // n rows of `words` words
    std::vector<std::int32_t> ability;

    std::uint64_t const* row(std::size_t v) const { return bits.data() + v * words; }
    bool bonded(std::size_t i, std::size_t j) const { return (row(i)[j / 64] >> (j % 64)) & 1u; }
    void set(std::size_t i, std::size_t j) { bits[i * words + j / 64] |= std::uint64_t{1} << (j % 64); }
};

Graph graphOf(BioAssembly const& assembly)
{
    Graph g;
    g.n = assembly.blocks.size();
    g.words = (g.n + 63) / 64;
    g.bits.assign(g.n * g.words, 0);
    for (auto const& [i, j] : assembly.bonds) {
        if (i >= g.n || j >= g.n)
            throw std::out_of_range("topology key: bond index past the blocks");
        g.set(i, j);
        g.set(j, i);
    }
    g.ability.reserve(g.n);
    for (BioTemplate const& block : assembly.blocks)
        g.ability.push_back(static_cast<std::int32_t>(block.ability));
    return g;
}

// Cells ordered by ascending ability, indices ascending inside a cell.
Partition initialPartition(Graph const& g)
{
    Cell order(g.n);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return g.ability[a] < g.ability[b]; });
    Partition p;
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (k == 0 || g.ability[order[k]] != g.ability[order[k - 1]])
            p.emplace_back();
        p.back().push_back(order[k]);
    }
    return p;
}

// Splits cells by the number of neighbours each member has in every cell
// until no cell splits. Groups take the place of their cell in ascending
// order of signature and keep the members' order within the cell.
void refine(Graph const& g, Partition& p)
{
    std::vector<std::uint32_t> cellOf(g.n);
    std::vector<std::uint32_t> signature; // n rows of one count per cell
    Partition next;
    for (;;) {
        std::size_t const cells = p.size();
        for (std::size_t c = 0; c < cells; ++c)
            for (std::uint32_t v : p[c])
                cellOf[v] = static_cast<std::uint32_t>(c);
        signature.assign(g.n * cells, 0);
        for (Cell const& cell : p) {
            if (cell.size() < 2)
                continue; // a single block has nothing to split from
            for (std::uint32_t v : cell) {
                std::uint64_t const* row = g.row(v);
                for (std::size_t w = 0; w < g.words; ++w)
                    for (std::uint64_t bits = row[w]; bits != 0; bits &= bits - 1)
                        ++signature[v * cells + cellOf[w * 64 + static_cast<std::size_t>(std::countr_zero(bits))]];
            }
        }
        auto less = [&](std::uint32_t a, std::uint32_t b) {
            return std::lexicographical_compare(signature.begin() + a * cells, signature.begin() + (a + 1) * cells,
                                                signature.begin() + b * cells, signature.begin() + (b + 1) * cells);
        };
        next.clear();
        for (Cell const& cell : p) {
            if (cell.size() < 2) {
                next.push_back(cell);
                continue;
            }
            Cell sorted = cell;
            std::stable_sort(sorted.begin(), sorted.end(), less);
            for (std::size_t k = 0; k < sorted.size(); ++k) {
                if (k == 0 || less(sorted[k - 1], sorted[k]))
                    next.emplace_back();
                next.back().push_back(sorted[k]);
            }
        }
        if (next.size() == cells)
            return;
        std::swap(p, next);
    }
}

std::string keyText(Graph const& g, Cell const& order)
{
    std::string text = "topology-v1:" + std::to_string(g.n) + ":";
    for (std::uint32_t v : order)
        text += std::to_string(g.ability[v]) + ",";
    text += ":";
    text.reserve(text.size() + g.n * (g.n - (g.n > 0 ? 1 : 0)) / 2);
    for (std::size_t i = 0; i + 1 < g.n; ++i)
        for (std::size_t j = i + 1; j < g.n; ++j)
            text += g.bonded(order[i], order[j]) ? '1' : '0';
    return text;
}

// Same bonds to every block other than the two themselves.
bool twins(Graph const& g, std::uint32_t a, std::uint32_t b)
{
    std::uint64_t const* ra = g.row(a);
    std::uint64_t const* rb = g.row(b);
    for (std::size_t w = 0; w < g.words; ++w) {
        std::uint64_t ignore = 0;
        if (a / 64 == w)
            ignore |= std::uint64_t{1} << (a % 64);
        if (b / 64 == w)
            ignore |= std::uint64_t{1} << (b % 64);
        if ((ra[w] & ~ignore) != (rb[w] & ~ignore))
            return false;
    }
    return true;
}

struct UnionFind {
    std::vector<std::uint32_t> parent;

    explicit UnionFind(std::size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0u); }
    std::uint32_t find(std::uint32_t v)
    {
        while (parent[v] != v)
            v = parent[v] = parent[parent[v]];
        return v;
    }
    void join(std::uint32_t a, std::uint32_t b) { parent[find(a)] = find(b); }
};

// Depth-first search over individualisations keeping the smallest leaf text.
//
// Pruning by automorphisms: two leaves with equal texts differ by an
// automorphism of the structure (the text records every ability and bond).
// An automorphism that fixes every block individualised on the way to a
// node maps that node's partition onto itself cell by cell, and, since
// refinement and the choice of target cell do not depend on numbering, it
// maps the subtree of one member of the target cell onto the subtree of its
// image with the same set of leaf texts. So one member per orbit of the
// automorphisms found so far that fix the path is enough: the smallest text
// is the same as without pruning. The twin rule is the special case of a
// transposition.
class Search {
public:
    Search(Graph const& g, bool prune) : g_(g), prune_(prune) {}

    std::string run(Partition p)
    {
        step(std::move(p));
        return best_;
    }

    std::uint64_t leaves() const { return leaves_; }

private:
    void step(Partition p)
    {
        refine(g_, p);
        std::size_t target = p.size();
        for (std::size_t c = 0; c < p.size(); ++c)
            if (p[c].size() > 1 && (target == p.size() || p[c].size() < p[target].size()))
                target = c;
        if (target == p.size()) {
            leaf(p);
            return;
        }
        Cell const members = p[target];
        Cell tried;
        std::size_t known = 0; // generators taken into `orbits`
        UnionFind orbits(prune_ ? g_.n : 0);
        for (std::uint32_t v : members) {
            bool skip = std::any_of(tried.begin(), tried.end(), [&](std::uint32_t t) { return twins(g_, v, t); });
            if (!skip && prune_) {
                for (; known < generators_.size(); ++known)
                    if (fixesPath(generators_[known]))
                        for (std::uint32_t m : members)
                            orbits.join(m, generators_[known][m]);
                skip = std::any_of(tried.begin(), tried.end(),
                                   [&](std::uint32_t t) { return orbits.find(v) == orbits.find(t); });
            }
            if (skip)
                continue;
            tried.push_back(v);
            Partition child = p;
            Cell& rest = child[target];
            rest.erase(std::find(rest.begin(), rest.end(), v));
            child.insert(child.begin() + static_cast<std::ptrdiff_t>(target), Cell{v});
            path_.push_back(v);
            step(std::move(child));
            path_.pop_back();
        }
    }

    void leaf(Partition const& p)
    {
        ++leaves_;
        Cell order;
        order.reserve(p.size());
        for (Cell const& cell : p)
            order.push_back(cell.front());
        std::string text = keyText(g_, order);
        if (!found_) {
            found_ = true;
            first_ = text;
            best_ = std::move(text);
            bestOrder_ = order;
            firstOrder_ = std::move(order);
            return;
        }
        if (prune_) {
            if (text == best_)
                remember(bestOrder_, order);
            else if (text == first_)
                remember(firstOrder_, order);
        }
        if (text < best_) {
            best_ = std::move(text);
            bestOrder_ = std::move(order);
        }
    }

    // The automorphism taking the block at each position of `from` to the
    // block at the same position of `to`. The text leaves out a bond of a
    // block to itself, which refinement does count, so such bonds are
    // checked here.
    void remember(Cell const& from, Cell const& to)
    {
        Permutation gamma(g_.n);
        for (std::size_t k = 0; k < g_.n; ++k) {
            if (g_.bonded(from[k], from[k]) != g_.bonded(to[k], to[k]))
                return;
            gamma[from[k]] = to[k];
        }
        generators_.push_back(std::move(gamma));
    }

    bool fixesPath(Permutation const& gamma) const
    {
        return std::all_of(path_.begin(), path_.end(), [&](std::uint32_t v) { return gamma[v] == v; });
    }

    Graph const& g_;
    bool prune_;
    bool found_ = false;
    std::string first_;
    std::string best_;
    Cell bestOrder_;
    Cell firstOrder_;
    Cell path_;
    std::vector<Permutation> generators_;
    std::uint64_t leaves_ = 0;
};

} // namespace

std::string topologyKeySearch(BioAssembly const& assembly, bool pruneByAutomorphisms, std::uint64_t* leaves)
{
    Graph const g = graphOf(assembly);
    Search search(g, pruneByAutomorphisms);
    std::string key = search.run(initialPartition(g));
    if (leaves != nullptr)
        *leaves = search.leaves();
    return key;
}

std::string Ecology::topologyKey(BioAssembly const& assembly)
{
    return topologyKeySearch(assembly, true);
}

} // namespace vesk
