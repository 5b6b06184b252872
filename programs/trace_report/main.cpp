// trace-report: the HTML report of a run's trace files, one per warrior.
#include "report/run.h"

int main(int argc, char** argv)
{
    return redtrace::run_trace_report(argc, argv);
}
