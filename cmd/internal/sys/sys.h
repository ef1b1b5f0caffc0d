// What the toolchain is built with: the settings its programs fall back on
// when the environment gives none, and the experiment list they apply at
// start-up. A packager may replace any of them with a compile definition.
#pragma once

namespace sys {

#ifndef KA_DEFAULT_KAROOT
#define KA_DEFAULT_KAROOT "c:\\ka"
#endif
#ifndef KA_DEFAULT_KAARCH
#define KA_DEFAULT_KAARCH "386"
#endif
#ifndef KA_DEFAULT_KAOS
#define KA_DEFAULT_KAOS "windows"
#endif
#ifndef KA_DEFAULT_KA386
#define KA_DEFAULT_KA386 "sse2"
#endif
#ifndef KA_DEFAULT_KAARM
#define KA_DEFAULT_KAARM "5"
#endif
// Comma-separated experiment items ("name" switches one on, "noname" off).
#ifndef KA_DEFAULT_KAEXPERIMENT
#define KA_DEFAULT_KAEXPERIMENT ""
#endif

inline constexpr const char* DefaultKAROOT = KA_DEFAULT_KAROOT;
inline constexpr const char* DefaultKAARCH = KA_DEFAULT_KAARCH;
inline constexpr const char* DefaultKAOS = KA_DEFAULT_KAOS;
inline constexpr const char* DefaultKA386 = KA_DEFAULT_KA386;
inline constexpr const char* DefaultKAARM = KA_DEFAULT_KAARM;
inline constexpr const char* DefaultKAEXPERIMENT = KA_DEFAULT_KAEXPERIMENT;

}  // namespace sys
