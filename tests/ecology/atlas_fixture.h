/*
 * Builds atlas text token by token, so a test can make a valid file and then change single tokens.
 * lines() turns a version, species records and extra records into a header, an optional parameter
 * block, 2592 habitat lines and one record per entry; text() joins tokens with spaces and lines
 * with newlines. pair() and hub() are ready-made records.
 */
#pragma once

// Atlas texts built token by token, for the reader's and the writer's tests.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ecology/text_format.h"
#include "physics/quaternion.h"
#include "physics/vec3.h"

namespace atlas_fixture {

// Written in declaration order, giving block-line tokens 0 ability, 1–3 center, 4–6 half, 7–9
// direction, 10 energy, 11–14 orientation, 15 thrust, 16 stickiness, 17 mask and, for version 8
// only, 18–21.
struct Block {
    int ability = 2;
    vesk::Vec3 center;
    vesk::Vec3 half{0.5, 0.5, 0.5};
    vesk::Vec3 direction{0, 0, 1};
    double energy = 1;
    vesk::Quaternion orientation;
    double thrust = 6;
    double stickiness = 800;
    unsigned mask = 63;
    double naturalLength = 1;
    double angle = 2.0943951023931953;
    double stiffness = 16;
    unsigned limit = 3;
};

// Bond-line tokens: 0–1 block indices, 2 strength, 3–5 offset, 6–9 rotation.
struct Bond {
    std::uint64_t i = 0, j = 1;
    double strength = 500;
    vesk::Vec3 offset;
    vesk::Quaternion rotation;
};

// The record header reads block count, bond count, id, replications and parent count; a line of
// parent ids follows.
struct Record {
    std::string id = "species-abc";
    std::uint64_t replications = 1;
    std::vector<std::string> parents;
    std::vector<Block> blocks;
    std::vector<Bond> bonds;
};

// A file as lines of tokens, so that a test can edit one token.
using Lines = std::vector<std::vector<std::string>>;

inline std::string number(double v) { return vesk::formatNumber(v); }

inline void vector(std::vector<std::string>& line, vesk::Vec3 v)
{
    line.push_back(number(v.x));
    line.push_back(number(v.y));
    line.push_back(number(v.z));
}

inline void quaternion(std::vector<std::string>& line, vesk::Quaternion q)
{
    line.push_back(number(q.w));
    line.push_back(number(q.x));
    line.push_back(number(q.y));
    line.push_back(number(q.z));
}

// Parameter values that pass every check of the parameter block.
inline std::vector<double> parameters(std::size_t count)
{
    std::vector<double> values(count, 1.0);
    if (count > 25)
        values[25] = 0.25;
    return values;
}

inline Lines lines(int version, std::vector<Record> const& species, std::vector<Record> const& extras = {},
                   std::size_t parameterCount = 31)
{
    Lines out;
    out.push_back({"VESK_ECOLOGY", std::to_string(version), "2592", std::to_string(species.size()),
                   std::to_string(extras.size())});
    if (version >= 5) {
        // Versions 5 and 6 have fixed counts; 7 and 8 write parameterCount, which may be 0;
        // version 4 has no parameter block.
        std::size_t const count = version == 5 ? 26 : version == 6 ? 30 : parameterCount;
        out.push_back({std::to_string(count)});
        for (double v : parameters(count))
            out.push_back({number(v)});
    }
    // With 31 parameters, these cells take line indices 33 to 2624.
    for (int c = 0; c < 2592; ++c)
        out.push_back({"1", "3", "1"});
    auto record = [&](Record const& r) {
        out.push_back({std::to_string(r.blocks.size()), std::to_string(r.bonds.size()), r.id,
                       std::to_string(r.replications), std::to_string(r.parents.size())});
        // The parents line is emitted even when empty, so later line positions do not depend on
        // the parent count.
        out.push_back(r.parents);
        for (Block const& b : r.blocks) {
            std::vector<std::string> line{std::to_string(b.ability)};
            vector(line, b.center);
            vector(line, b.half);
            vector(line, b.direction);
            line.push_back(number(b.energy));
            quaternion(line, b.orientation);
            line.push_back(number(b.thrust));
            line.push_back(number(b.stickiness));
            line.push_back(std::to_string(b.mask));
            if (version == 8) {
                line.push_back(number(b.naturalLength));
                line.push_back(number(b.angle));
                line.push_back(number(b.stiffness));
                line.push_back(std::to_string(b.limit));
            }
            out.push_back(line);
        }
        for (Bond const& d : r.bonds) {
            std::vector<std::string> line{std::to_string(d.i), std::to_string(d.j), number(d.strength)};
            vector(line, d.offset);
            quaternion(line, d.rotation);
            out.push_back(line);
        }
    };
    for (Record const& r : species)
        record(r);
    for (Record const& r : extras)
        record(r);
    return out;
}

inline std::string text(Lines const& lines)
{
    std::string s;
    for (auto const& line : lines) {
        for (std::size_t k = 0; k < line.size(); ++k) {
            if (k > 0)
                s += ' ';
            s += line[k];
        }
        s += '\n';
    }
    return s;
}

// Two adhesion cubes face to face, the second 0.3 m sideways: 0.7 m² of
// contact, one bond of strength 500.
inline Record pair()
{
    Record r;
    r.blocks.resize(2);
    r.blocks[1].center = {1.0, 0.3, 0.0};
    // Offset is block 1's centre seen from block 0; the reader refuses this bond at strength 589
    // and accepts it at 588.
    r.bonds.push_back({0, 1, 500, {1.0, 0.3, 0.0}, {}});
    return r;
}

// An adhesion hub of half extents (2, 0.5, 0.5) with `arms` unit cubes
// standing on its top and bottom faces, each bonded to it.
inline Record hub(int arms)
{
    Record r;
    Block centre;
    centre.half = {2.0, 0.5, 0.5};
    r.blocks.push_back(centre);
    for (int k = 0; k < arms; ++k) {
        Block arm;
        arm.ability = 0;
        // Arms 0–3 stand on top (y = 1) at x = -1.5, -0.5, 0.5 and 1.5; arms 4–7 sit at the same x
        // below; ability 0 means they do not glue.
        arm.center = {-1.5 + (k % 4), k < 4 ? 1.0 : -1.0, 0.0};
        r.blocks.push_back(arm);
        r.bonds.push_back({0, static_cast<std::uint64_t>(k + 1), 500, arm.center, {}});
    }
    return r;
}

inline void write(std::filesystem::path const& path, std::string const& contents)
{
    std::ofstream out(path, std::ios::binary);
    out << contents;
}

inline std::string read(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace atlas_fixture
