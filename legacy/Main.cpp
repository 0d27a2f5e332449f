// VelmoraV5, the legacy edition: works on address books of the legacy layout.
#include "Startup.h"

int main(int argc, char** argv) { return legacy::RunVelmoraV5(argc, argv); }
