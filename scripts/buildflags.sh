# The distribution's build flags (dpkg-buildflags, with every hardening feature), exported as
# CFLAGS, CXXFLAGS and LDFLAGS, which CMake reads when it first configures a build folder:
# sourced, not run. Needs dpkg-dev (scripts/deps.sh packaging).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CFLAGS CXXFLAGS LDFLAGS
