// A stand-in for a host program: loads the library it is given (when it is given one),
// says so with one byte on its standard output and runs until its standard input closes.
#include <dlfcn.h>
#include <unistd.h>

int main (int argc, char** argv)
{
    if (argc > 1 && argv[1][0] != 0 && dlopen (argv[1], RTLD_NOW | RTLD_LOCAL) == nullptr)
        return 2;

    const char ready = 'r';

    if (write (STDOUT_FILENO, &ready, 1) != 1)
        return 3;

    char byte;

    while (read (STDIN_FILENO, &byte, 1) > 0)
    {
    }

    return 0;
}
