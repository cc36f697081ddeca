#pragma once

#include "support/Media/TestMovies.h"

#include <QImage>
#include <QPoint>
#include <QString>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace testmovies {

// A white square shown on the recorded area and a click into the recorded sound at the same instants
// must lie within 40 ms of each other in the movie. The square shows somewhere between the last frame
// without it and the first with it; the click, moved by how late the square came after its instant (from
// early to late, nanoseconds), must fall within 40 ms of that stretch.
inline void expectFlashesInStepWithClicks(const QString &movie, QPoint square, int soundTrack,
                                          const std::vector<qint64> &early, const std::vector<qint64> &late)
{
    std::vector<std::pair<double, double>> flashes;
    double dark = -1;
    bool lit = false;
    forEachVideoFrame(movie, [&](double seconds, const QImage &frame) {
        const QRgb pixel = frame.pixel(square);
        const bool white = qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200;
        if (white && !lit)
            flashes.push_back({dark, seconds});
        if (!white)
            dark = seconds;
        lit = white;
    });
    double rate = 0, first = 0;
    const std::vector<float> sound = audioOnTimeLine(movie, soundTrack, &rate, &first);
    ASSERT_FALSE(sound.empty());
    std::vector<double> onsets;
    for (size_t i = 0; i < sound.size(); ++i) {
        const double seconds = first + double(i) / rate;
        if (std::abs(sound[i]) > 0.3f && (onsets.empty() || seconds > onsets.back() + 0.5))
            onsets.push_back(seconds);
    }
    ASSERT_EQ(flashes.size(), early.size());
    ASSERT_EQ(onsets.size(), early.size());
    for (size_t i = 0; i < early.size(); ++i) {
        const double from = onsets[i] + double(early[i]) / 1e9;
        const double to = onsets[i] + double(late[i]) / 1e9;
        const std::string seen = "event " + std::to_string(i) + ": the square between " +
                                 std::to_string(flashes[i].first) + " s and " +
                                 std::to_string(flashes[i].second) + " s, by the click between " +
                                 std::to_string(from) + " s and " + std::to_string(to) + " s";
        EXPECT_GT(to, flashes[i].first - 0.040) << seen << " (the sound is ahead of the picture)";
        EXPECT_LT(from, flashes[i].second + 0.040) << seen << " (the sound is behind the picture)";
    }
}

} // namespace testmovies
