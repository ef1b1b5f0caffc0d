#include "cmd/internal/obj/settings.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "cmd/internal/sys/sys.h"
#include "lib/log/log.h"

namespace obj {

std::string KAROOT;
std::string KAARCH;
std::string KAOS;
std::string KA386;
int KAARM = 0;

int Fieldtrack_enabled = 0;
int framepointer_enabled = 1;
int Preemptibleloops_enabled = 0;

namespace {

struct experiment {
  const char* name;
  int* val;
};

const experiment exper[] = {
    {"fieldtrack", &Fieldtrack_enabled},
    {"framepointer", &framepointer_enabled},
    {"preemptibleloops", &Preemptibleloops_enabled},
};

}  // namespace

std::string envOr(const std::string& key, const std::string& value) {
  const char* v = std::getenv(key.c_str());
  if (v && *v) return v;
  return value;
}

int kaarm() {
  std::string v = envOr("KAARM", sys::DefaultKAARM);
  if (v == "5") return 5;
  if (v == "6") return 6;
  if (v == "7") return 7;
  // The log still carries its date and time: no command has changed it yet.
  logger::Fatalf("Invalid KAARM value. Must be 5, 6, or 7.");
}

void addexp(const std::string& item) {
  std::string_view name = item;
  int v = 1;
  if (name.size() > 2 && name.substr(0, 2) == "no") {
    name.remove_prefix(2);
    v = 0;
  }
  for (const experiment& e : exper) {
    if (name == e.name) {
      *e.val = v;
      return;
    }
  }
  std::printf("unknown experiment %s\n", item.c_str());
  std::fflush(stdout);
  std::exit(2);
}

void Init() {
  KAROOT = envOr("KAROOT", sys::DefaultKAROOT);
  KAARCH = envOr("KAARCH", sys::DefaultKAARCH);
  KAOS = envOr("KAOS", sys::DefaultKAOS);
  KA386 = envOr("KA386", sys::DefaultKA386);
  KAARM = kaarm();

  framepointer_enabled = 1;
  std::string_view list = sys::DefaultKAEXPERIMENT;
  while (!list.empty()) {
    size_t comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    if (!item.empty()) addexp(std::string(item));
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
}

}  // namespace obj
