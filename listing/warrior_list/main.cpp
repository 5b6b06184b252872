// warrior-list: lists a warrior from a Redcode load file as it lies in core.
#include "listing/warrior_list/warrior_list.h"

int main(int argc, char** argv)
{
    return redtrace::run_warrior_list(argc, argv);
}
