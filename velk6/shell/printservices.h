#pragma once
// Report output in velk6: File_打印_Click opens the print dialog on the
// current document, or with printMode 0 prints printTaskChoice at once.
#include "velk6/program/services.h"

namespace velk6 {

class Velk6App;

class PrintServices : public ReportServices {
public:
    explicit PrintServices(Velk6App& app) : m_app(app) {}
    void printReport() override;

private:
    Velk6App& m_app;
};

} // namespace velk6
