#pragma once
// The parent report as one A4 page: the child's nickname and the date range, the daily play time against
// the goal, the best acuity level per eye over time, the contrast curve (in treatment mode), the last
// results per eye, the symptom notes and the disclaimer. Written as a PDF and a PNG of the same page.
#include <filesystem>
#include <string>

#include "clinical/ReportData.h"
#include "platform/document/PageDocument.h"

class ReportDocument {
  public:
    static platform::PageDocument Build(const ReportData& data);
    // Writes both files; false with the reason in `error`.
    static bool Write(const ReportData& data, const std::filesystem::path& pdf,
                      const std::filesystem::path& png, std::string* error);
    // Where "生成报告" writes: the app's data folder, "reports/训练报告-YYYY-MM-DD.pdf" and ".png".
    static std::filesystem::path DefaultPdf(int day);
};
