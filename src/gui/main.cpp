/*
 * Builds the application and returns run()'s result as the exit status.
 */
#include "application.h"

int main(int argc, char** argv)
{
    orvane::Application application(argc, argv);
    return application.run();
}
