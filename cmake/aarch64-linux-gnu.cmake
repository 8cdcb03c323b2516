# Cross build for 64-bit ARM (the phones' CPU) on a Debian amd64 machine, with Debian's cross
# compilers (crossbuild-essential-arm64) and the :arm64 multiarch libraries
# (`scripts/install-deps --arm64`). Programs built this way run under qemu-aarch64
# (qemu-user-static), which ctest uses for every test through CMAKE_CROSSCOMPILING_EMULATOR.
#
#   cmake -S . -B build-arm64 -G Ninja --toolchain cmake/aarch64-linux-gnu.cmake \
#         -DDUSKLINE_HEADLESS_ONLY=ON -DDUSKLINE_BENCH=OFF
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The multiarch layout keeps arm64 libraries in /usr/lib/aarch64-linux-gnu beside the amd64
# ones, and the architecture-free packages (nlohmann-json, CLI11, glm) in /usr/share. Naming
# the library architecture makes every find_* look in the arm64 folder; a find root path
# would instead hide /usr/share/cmake and with it those packages.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# pkg-config reads the arm64 .pc files only.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# The emulator runs without -L or QEMU_LD_PREFIX: the arm64 programs find the multiarch C
# library through the system's own loader paths. The cross toolchain's separate copy in
# /usr/aarch64-linux-gnu is older than the multiarch one, and mixing the two hangs fork().
find_program(DUSKLINE_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64)
if(DUSKLINE_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${DUSKLINE_QEMU_AARCH64}")
endif()
