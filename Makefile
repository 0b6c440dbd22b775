# The two commands of the README: `make run` builds and starts Plotrax, `make test` builds
# and runs every test (a normal build, then the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the fuzzers for a bounded time). Both first install what
# a fresh Debian machine is missing. `make install` builds a release without the tests and
# installs it stripped (PREFIX, default /usr/local; DESTDIR is honoured).

BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
RELEASE_BUILD ?= build-release
PREFIX     ?= /usr/local
JOBS       ?= $(shell nproc)
# The fuzz time of `make test`, shared among all fuzz targets.
FUZZ_SECONDS ?= 120
CMAKE_FLAGS ?=

PACKAGES = g++ make cmake pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
           qt6-base-dev qt6-svg-dev libxcb1-dev fonts-dejavu-core librsvg2-bin \
           clang libclang-rt-14-dev \
           xvfb xauth xdotool x11-utils imagemagick bsdutils \
           libcups2-dev \
           cups-daemon cups-client cups-filters-core-drivers printer-driver-cups-pdf poppler-utils python3 \
           git dpkg-dev devscripts debhelper lintian appstream desktop-file-utils man-db
# The tests under a real window manager, and their XDND drag source.
PACKAGES += openbox xfwm4 dbus-daemon python3-xlib

.PHONY: all deps build asan-build run test fuzz fuzz-run bench install clean

all: build

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  SUDO=""; [ "$$(id -u)" -eq 0 ] || SUDO=sudo; \
	  $$SUDO apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq --no-install-recommends $$missing; \
	fi

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

asan-build: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPLOTRAX_SANITIZE=ON -DPLOTRAX_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  $(BUILD)/app/plotrax --export plotrax-example.png examples/*.txt && \
	  echo "No display here: the example files are drawn into $$(pwd)/plotrax-example.png." && \
	  echo "To see the window, run 'make run' on a desktop, or: xvfb-run -a $(BUILD)/app/plotrax examples/*.txt"; \
	else \
	  $(BUILD)/app/plotrax examples/*.txt; \
	fi

# Inside `make test` a whole-program test that misses a tool fails instead of skipping.
# Each part runs to its end, and the last line says what happened (tests/make_test.sh).
test: build asan-build fuzz
	tests/make_test.sh $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(FUZZ_SECONDS) $(JOBS)

fuzz: deps
	cmake -S fuzz -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

fuzz-run:
	fuzz/run $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench: build
	for b in $(BUILD)/bench/*Bench; do $$b; done

install: deps
	cmake -S . -B $(RELEASE_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
	  -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS)
	cmake --build $(RELEASE_BUILD) -j $(JOBS)
	cmake --install $(RELEASE_BUILD) --strip

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(RELEASE_BUILD)
