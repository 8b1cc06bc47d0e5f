// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "FoundCode.h"

#include "PixelImage.h"

#include <array>
#include <vector>

class WorkBudget;

// The reader's own way to a symbol's modules, for codes that zxing finds no
// grid in: paper that is curved, crumpled or seen through a lens. It finds the
// three finder patterns itself, maps the module grid through them and the
// alignment patterns, bends the grid locally until module centres sit where
// the image is most clearly dark or light, then decodes the sampled modules
// itself, correcting unsure ones as erasures. Stops when `budget` (shared by
// the image's attempts; without one, its own for the image's size) runs out.
std::vector<FoundCode> ReadThroughOwnGrid(const GreyImage& grey, WorkBudget* budget = nullptr);

// The same search in phases of rising cost, so that the grid searches of
// an image's copies all take the cheap phases before any takes a costly one:
// the grid where the finders put it, then its corners fitted to the whole
// symbol, then bent locally, first for each triple's likeliest version
// (the one whose fixed parts the image shows best), then for the others.
// Each phase tries the triples not read yet. Holds references to `grey` and
// `budget`.
class OwnGridSearch
{
public:
    enum class Step { AsPlaced, CornersFitted, Bent };
    enum class Versions { All, Likeliest, Others };
    struct Phase {
        Step step;
        Versions versions;
    };
    static constexpr std::array<Phase, 5> Phases{
        Phase{Step::AsPlaced, Versions::All}, Phase{Step::CornersFitted, Versions::Likeliest},
        Phase{Step::Bent, Versions::Likeliest}, Phase{Step::CornersFitted, Versions::Others},
        Phase{Step::Bent, Versions::Others}};

    OwnGridSearch(const GreyImage& grey, WorkBudget& budget);
    ~OwnGridSearch();
    OwnGridSearch(OwnGridSearch&& other) noexcept;
    // The codes this phase reads, in the copy's pixels.
    std::vector<FoundCode> run(Phase phase);

private:
    struct Triple;
    const GreyImage& m_grey;
    WorkBudget& m_budget;
    std::vector<Triple> m_triples;
    std::vector<FoundCode> m_found;
};
