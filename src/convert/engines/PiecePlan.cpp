/*
 * Plans a row's pieces: where the cuts fall among the VOBUs, how many pieces, whether pieces pay
 * on the disc, and how many encoder threads each piece gets.
 */
#include "PiecePlan.h"

#include <algorithm>
#include <cmath>

std::vector<TPieceCut> PlanPieces(const std::vector<TDvdStreamReader::TVobuStart>& vobus, double start,
                                  double end, int count, double minSeconds) {
    const std::vector<TPieceCut> whole{{start, end, -1}};
    for (size_t i = 1; i < vobus.size(); ++i)
        if (vobus[i].Seconds <= vobus[i - 1].Seconds)
            return whole;
    std::vector<size_t> cuts; // the VOBUs the pieces after the first start at
    double from = start;
    for (int k = 1; k < count; ++k) {
        // Start 0, end 90, count 3 gives targets 30 and 60.
        const double target = start + (end - start) * k / count;
        size_t best = 0;
        // The search starts after the last cut, so cuts rise; index 0 is never taken, which lets
        // best == 0 mean none found.
        for (size_t j = cuts.empty() ? 1 : cuts.back() + 1; j < vobus.size(); ++j) {
            const double at = vobus[j].Seconds;
            if (!vobus[j].FollowsLast || vobus[j - 1].Cell != vobus[j].Cell || at < from + minSeconds ||
                at > end - minSeconds)
                continue;
            if (best == 0 || std::abs(at - target) < std::abs(vobus[best].Seconds - target))
                best = j;
        }
        // A target with no usable VOBU is skipped, so fewer pieces than count may result.
        if (best == 0)
            continue;
        cuts.push_back(best);
        from = vobus[best].Seconds;
    }
    if (cuts.empty())
        return whole;
    std::vector<TPieceCut> pieces{{start, vobus[cuts.front()].Seconds, -1}};
    for (size_t i = 0; i < cuts.size(); ++i)
        pieces.push_back({vobus[cuts[i]].Seconds, i + 1 < cuts.size() ? vobus[cuts[i + 1]].Seconds : end,
                          int(cuts[i]) - 1});
    return pieces;
}

int PieceCount(int chosen, int cores, double seconds) {
    if (chosen > 0)
        return std::min(chosen, kMaxPieces);
    if (seconds < kAutoPiecesFrom)
        return 1;
    // 8 cores and 100 seconds give min(8, 3) = 3 pieces.
    return std::clamp(std::min(cores, int(seconds / kAutoPieceSeconds)), 1, kMaxPieces);
}

bool PiecesPayAt(double discMBps, int cores) {
    // With 4 cores a disc must give at least 32 MB/s; an unknown rate (0) counts as paying.
    return discMBps <= 0 || discMBps >= kCoreIntakeMBps * std::max(1, cores);
}

QStringList PieceThreadOptions(const QStringList& profile, int cores, int pieces) {
    const auto ownThreads = [](const QString& option) {
        return option == "-threads" || option.startsWith("-threads:");
    };
    if (std::any_of(profile.begin(), profile.end(), ownThreads))
        return {};
    // 8 cores and 3 pieces give 2 threads each; more pieces than cores still give 1.
    return {"-threads", QString::number(std::max(1, cores / std::max(1, pieces)))};
}
