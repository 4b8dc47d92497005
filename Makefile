# Front door: every target installs what is missing, configures into build/
# (or build-sanitize/), builds and runs.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all deps deps-browser build demo test docs package install-check sanitize bench clean

all: build

deps:
	@./scripts/setup-deps.sh

# The tests also drive the bench panel in a browser: Chromium and the test's
# npm package come only with them, so `make demo` stays light.
deps-browser:
	@./scripts/setup-deps.sh browser

build/CMakeCache.txt: | deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: deps build/CMakeCache.txt
	cmake --build build -j $(JOBS)

demo: build
	./scripts/demo.sh build

test: deps-browser build
	cd build && ctest --output-on-failure -j $(JOBS)

# The user guide, warnings as errors: build/guide/html/index.html
docs: build
	@./scripts/setup-deps.sh docs
	cmake --build build -j $(JOBS) --target guide

# The five Debian packages (libzevra1, libzevra-dev, zevra, python3-zevra,
# zevra-doc) into build/, each checked by lintian.
package: build
	@./scripts/setup-deps.sh package
	cmake --build build -j $(JOBS) --target guide
	cmake --build build --target package

# Installs into a temporary prefix and uses the copy as a client would, then
# each package and the Python module through pip.
install-check: build
	@./scripts/setup-deps.sh package
	./scripts/install-check.sh build

sanitize: deps-browser
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DZEVRA_SANITIZE=ON -DZEVRA_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DZEVRA_BUILD_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build build-bench -j $(JOBS) --target zevra_bench zevra zevra_python uda_generator
	./build-bench/zevra_bench
	PYTHONPATH=build-bench/python /usr/bin/python3 bench/numpy_peer.py build-bench/zevra

clean:
	rm -rf build build-sanitize build-bench
