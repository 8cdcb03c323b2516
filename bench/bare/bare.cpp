// The yardstick of bench_startup: a C++ program that does nothing but print a line.
#include <iostream>

int main() {
    std::cout << "bare\n";
    return 0;
}
