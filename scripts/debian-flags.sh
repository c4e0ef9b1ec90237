# Sourced by the build scripts from the checkout's top folder: Debian's
# compiler and linker flags with every hardening feature, those the Debian
# package is built with. dpkg-buildflags maps the folder it runs in to "."
# for builds that do not depend on where they ran. The test run builds with
# them too, so that the tests run what the package ships and the package's
# own build finds every object in the compiler cache.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
debian_flags=(
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
  # the text reader's engine, a module the program opens
  -DCMAKE_MODULE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
)
