// The inverse-sinc pre-distortion design of WAVEFORM::filter_isinc_ini: the
// taps before the gain, for a tap count and the sinc's x-scale F.
//
// isinc_design_reference is the design as written: for every tap k the
// frequency response sampled at MAX_POINTS points, 1 / sinc(F pi q / M) times
// W^(-ik) summed over the points i (W = e^(-2 pi i / M), the power by
// std::pow), then windowed. isinc_design gives the same taps bit for bit,
// faster: the sinc of each point once for all taps, the powers of W by the
// same squarings and products that std::pow makes (the squares W^(2^j),
// which every power's chain shares, computed once), and every distinct design
// of the process computed once and kept. With the fast paths off
// (files/Fast_Paths.h) it is the reference.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace MOL::Filter_Design {

// Frequency points of the design; taps beyond it would repeat the response.
constexpr int32_t MAX_POINTS = 1024;

// The taps 0 .. taps-1 (taps within 0 .. MAX_POINTS) for the x-scale F.
std::vector<double> isinc_design_reference(int32_t taps, double f_isinc);
// The same taps, shared with every later call for the same design.
std::shared_ptr<const std::vector<double>> isinc_design(int32_t taps, double f_isinc);

}  // namespace MOL::Filter_Design
