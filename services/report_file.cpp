#include "services/report_file.h"

#include "services/printable_text.h"

std::string ReportFailureText(const std::string& path, const std::string& failure)
{
    return "the report " + PrintableText(path) + " could not be written: " + failure +
           "; it lacks what came after.";
}
