#pragma once

#include <QApplication>
#include <benchmark/benchmark.h>

// Runs the benchmarks the command line asks for; a program's main sets up what they need first.
inline int runBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// For benchmarks that build widgets: off screen unless a platform is asked for.
inline int runWidgetBenchmarks(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
