// Settings every toolchain program shares: where the toolchain lives, the
// system and processor it targets, processor options and the toolchain
// experiments. Init fills them once at start-up; they are read-only after.
#pragma once

#include <string>

namespace obj {

extern std::string KAROOT;
extern std::string KAARCH;
extern std::string KAOS;
extern std::string KA386;
extern int KAARM;

// Experiment switches, 0 (off) or 1 (on).
extern int Fieldtrack_enabled;
extern int framepointer_enabled;
extern int Preemptibleloops_enabled;

// envOr returns the environment variable key when it is set and not
// empty, otherwise value.
std::string envOr(const std::string& key, const std::string& value);

// kaarm returns the ARM architecture level from KAARM: 5, 6 or 7. Any other
// value ends the program with a dated message and status 1.
int kaarm();

// addexp applies one experiment item: "name" switches the experiment on,
// "noname" switches it off. An unknown name ends the program with status 2.
void addexp(const std::string& item);

// Init reads the settings from the environment and applies the built-in
// experiment list. Programs call it first thing, before they look at their
// command line.
void Init();

}  // namespace obj
