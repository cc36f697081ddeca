// The one main of every benchmark program: a QApplication on the main thread as in the program, drawing
// offscreen unless a platform is asked for (so a benchmark runs on a machine without a display), the
// shipped resources, and settings in a folder of their own that goes away at the end.
#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("RAVIK_RESOURCES_DIR"))
        qputenv("RAVIK_RESOURCES_DIR", RAVIK_DEFAULT_RESOURCES_DIR);
    QTemporaryDir defaultsFolder;
    if (qEnvironmentVariableIsEmpty("RAVIK_DEFAULTS_DIR"))
        qputenv("RAVIK_DEFAULTS_DIR", defaultsFolder.path().toUtf8());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
