#pragma once

namespace inkbridge {

// The colours of the activity log's records, by their number in the file. Drivers log frames sent
// in blue and frames received in red; problems go in red, values read and frames accepted in green.
inline constexpr int kBlack = 0;
inline constexpr int kRed = 1;
inline constexpr int kBlue = 2;
inline constexpr int kGreen = 3;
inline constexpr int kGray = 4;

}  // namespace inkbridge
