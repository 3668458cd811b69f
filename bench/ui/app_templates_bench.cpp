// A date is formatted for every placeholder of a template and for the settings page's preview
// every frame while it shows, so a call must stay in the microsecond range. Reports one
// `app::format_date` of the daily-note pattern and of a long spelled-out one, and one
// `app::apply_template` of a 4 KiB template with ten placeholders.
#include <benchmark/benchmark.h>

#include <string>

#include "app_dates.h"
#include "app_template_fill.h"

namespace {

const platform::WallClock fixed = [] { return std::int64_t{1709629623}; };

void FormatDateShort(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(app::format_date("YYYY-MM-DD", fixed));
}
BENCHMARK(FormatDateShort);

void FormatDateLong(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            app::format_date("dddd, D [de] MMMM [de] YYYY, [às] HH:mm:ss", fixed));
    }
}
BENCHMARK(FormatDateLong);

void ApplyTemplate(benchmark::State& state) {
    std::string modelo;
    for (int i = 0; i < 10; ++i) {
        modelo += "## Seção {{title}} de {{ date : DD/MM }} às {{time}}\n";
        modelo += std::string(350, 'x') + "\n";
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            app::apply_template(modelo, "Reunião", "YYYY-MM-DD", "HH:mm", fixed));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(modelo.size()));
}
BENCHMARK(ApplyTemplate);

}  // namespace
