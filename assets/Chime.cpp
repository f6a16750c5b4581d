// SPDX-License-Identifier: GPL-3.0-or-later
#include "Chime.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace art {
namespace {

constexpr int kRate = 44100;
constexpr double kLength = 1.9;         // seconds
constexpr double kSecondStrike = 0.62;  // seconds from the first strike to the second
constexpr double kAttack = 0.004;       // seconds: a raised-cosine onset, so a strike never clicks
constexpr double kFadeOut = 0.35;       // seconds: the tail is brought down to exact silence
constexpr double kPeak = 0.7079;        // -3 dBFS

// One partial of a struck bell: frequency as a multiple of the strike note,
// relative amplitude, decay time constant in seconds. The ratios are a
// little off the harmonic series (a minor-third "tierce", a stretched
// octave and upper partials), which is what makes it sound like a bell and
// not an organ pipe; the higher partials die away first.
struct Partial {
  double ratio;
  double amplitude;
  double decay;
};

constexpr Partial kBell[] = {
    {0.500, 0.20, 1.10},  // hum
    {1.000, 1.00, 0.80},  // strike note
    {1.002, 0.25, 0.80},  // a slow beat against the strike note: the shimmer of a real bell
    {1.190, 0.30, 0.50},  // tierce
    {1.500, 0.16, 0.40},  // quint
    {2.010, 0.40, 0.30},  // nominal
    {2.520, 0.15, 0.18}, {3.020, 0.10, 0.12}, {4.170, 0.05, 0.08},
};

void Strike(std::vector<double>& out, double start, double note, double loudness) {
  const auto first = static_cast<std::size_t>(start * kRate);
  for (std::size_t i = first; i < out.size(); ++i) {
    const double t = static_cast<double>(i - first) / kRate;
    const double onset = t < kAttack ? 0.5 - 0.5 * std::cos(std::numbers::pi * t / kAttack) : 1.0;
    double v = 0;
    for (const Partial& part : kBell) {
      v += part.amplitude * std::exp(-t / part.decay) *
           std::sin(2 * std::numbers::pi * note * part.ratio * t);
    }
    out[i] += loudness * onset * v;
  }
}

void PutLe16(QByteArray& bytes, std::uint16_t v) {
  char b[2];
  qToLittleEndian(v, b);
  bytes.append(b, 2);
}

void PutLe32(QByteArray& bytes, std::uint32_t v) {
  char b[4];
  qToLittleEndian(v, b);
  bytes.append(b, 4);
}

}  // namespace

QByteArray ChimeWave() {
  // "Ding-dong": E5 then C5, a falling major third.
  std::vector<double> mix(static_cast<std::size_t>(kLength * kRate), 0.0);
  Strike(mix, 0.0, 659.26, 1.0);
  Strike(mix, kSecondStrike, 523.25, 0.9);

  const std::size_t fade = static_cast<std::size_t>(kFadeOut * kRate);
  for (std::size_t j = 0; j < fade; ++j) {
    const double x = static_cast<double>(j) / static_cast<double>(fade - 1);
    mix[mix.size() - fade + j] *= 0.5 + 0.5 * std::cos(std::numbers::pi * x);
  }

  double loudest = 0;
  for (double v : mix) loudest = std::max(loudest, std::abs(v));
  const double gain = kPeak * 32767.0 / loudest;

  const auto data_bytes = static_cast<std::uint32_t>(mix.size() * 2);
  QByteArray wave;
  wave.reserve(static_cast<qsizetype>(44 + data_bytes));
  wave.append("RIFF", 4);
  PutLe32(wave, 36 + data_bytes);
  wave.append("WAVE", 4);
  wave.append("fmt ", 4);
  PutLe32(wave, 16);
  PutLe16(wave, 1);  // PCM
  PutLe16(wave, 1);  // mono
  PutLe32(wave, kRate);
  PutLe32(wave, kRate * 2);  // bytes per second
  PutLe16(wave, 2);          // bytes per frame
  PutLe16(wave, 16);         // bits per sample
  wave.append("data", 4);
  PutLe32(wave, data_bytes);
  for (double v : mix) {
    PutLe16(wave, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * gain))));
  }
  return wave;
}

}  // namespace art
