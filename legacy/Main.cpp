// VelmoraV5, the legacy edition: works on address books of the legacy layout.
#include "Startup.h"

#include "settings/CommandSwitches.h"

int main(int argc, char** argv) {
    // First of all: a password given with changepwd leaves the process's
    // arguments, which every local user can read; the program reads it from here.
    TPrivateArguments arguments(argc, argv, TEditionSwitches::Legacy);
    return legacy::RunVelmoraV5(arguments.Argc(), arguments.Argv());
}
