// Units of WordprocessingML. One place knows every conversion.
#pragma once

#include <cmath>

namespace docx::units {

inline constexpr double TWIPS_PER_PT = 20.0;
inline constexpr double TWIPS_PER_INCH = 1440.0;
inline constexpr double MM_PER_INCH = 25.4;
inline constexpr double EMU_PER_INCH = 914400.0;
inline constexpr double EMU_PER_PT = 12700.0;
inline constexpr double EMU_PER_MM = 36000.0;
inline constexpr double EMU_PER_CM = 360000.0;
inline constexpr double LINE_UNITS = 240.0;  // w:line with w:lineRule="auto": 240ths of a line

inline int pt_to_twips(double pt) { return static_cast<int>(std::lround(pt * TWIPS_PER_PT)); }
inline double twips_to_pt(double twips) { return twips / TWIPS_PER_PT; }
inline int mm_to_twips(double mm) { return static_cast<int>(std::lround(mm / MM_PER_INCH * TWIPS_PER_INCH)); }
inline double twips_to_mm(double twips) { return twips / TWIPS_PER_INCH * MM_PER_INCH; }
inline int cm_to_twips(double cm) { return mm_to_twips(cm * 10.0); }
// Font sizes: any fraction of a half-point is dropped (10.5 pt → 21, 10.25 pt → 20,
// 10.3 pt → 20); the small allowance keeps a computed 31.499999… pt at 63.
inline int pt_to_half_points(double pt) { return static_cast<int>(std::floor(pt * 2.0 + 1e-6)); }
inline double half_points_to_pt(int half_points) { return half_points / 2.0; }
// Border widths (eighths of a point): the whole part; below zero is no width.
inline int pt_to_eighth_points(double pt) {
    const double e = std::trunc(pt * 8.0);
    return e <= 0 || !std::isfinite(e) ? 0 : e >= 2147483647.0 ? 2147483647 : static_cast<int>(e);
}
inline long long twips_to_emu(double twips) { return std::llround(twips * EMU_PER_PT / TWIPS_PER_PT); }
inline double emu_to_twips(double emu) { return emu * TWIPS_PER_PT / EMU_PER_PT; }
inline double emu_to_pt(double emu) { return emu / EMU_PER_PT; }
inline long long pt_to_emu(double pt) { return std::llround(pt * EMU_PER_PT); }
inline long long mm_to_emu(double mm) { return std::llround(mm * EMU_PER_MM); }

}  // namespace docx::units
