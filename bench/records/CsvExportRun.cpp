// One CSV export as a whole process, to be timed from outside beside "sox rec.wav rec.dat" (bench/csv-vs-sox):
//   sonvarex_csv_export_run make DIR         writes DIR/rec.wav, the 60 s export benchmark record
//   sonvarex_csv_export_run csv IN.wav OUT   exports IN.wav (a record made by "make") to OUT as CSV
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/record/ExportJob.h"
#include "support/ExportBenchRecord.h"

using namespace sonvarex;

int main(int argc, char** argv)
{
    if (bench::ExportBenchRecord::makeCommand(argc, argv))
        return 0;
    if (argc == 4 && std::strcmp(argv[1], "csv") == 0) {
        CsvExporter exporter;
        ExportJob job(false);
        const ExportResult result =
            runExport(job, argv[2], argv[3], bench::ExportBenchRecord::info(argv[2]), exporter);
        if (result.status != ExportStatus::Done) {
            std::fprintf(stderr, "export failed: %s\n", result.message.c_str());
            return 1;
        }
        return 0;
    }
    std::fprintf(stderr, "usage: %s make DIR | csv IN.wav OUT.csv\n", argv[0]);
    return 2;
}
