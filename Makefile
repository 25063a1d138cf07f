# make: build the game and its tests into build/ with what is installed.
# make deps: install what is missing (scripts/install-deps.sh).
# make run: install what is missing, build, start the game.
# make test: the same, then every test.
# make package: the same, then a Debian package in the build directory.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 60
CLANG_FORMAT ?= clang-format-14

.DEFAULT_GOAL := build
.PHONY: run test records bench fuzz package wasm test-wasm web test-web play-web windows \
	test-windows deps build clean format check-format

define compile
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
endef

build:
	$(compile)

deps:
	@scripts/install-deps.sh

run: deps
	$(compile)
	./$(BUILD)/tavo $(ARGS)

test: deps
	$(compile)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The records server alone: build/tavo-records (docs/records.md).
records: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target tavo-records

package: deps
	$(compile)
	cmake --build $(BUILD) --target package

bench: deps
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DTAVO_BENCH=ON
	cmake --build $(BUILD)-bench -j $(JOBS)
	@for b in $(BUILD)-bench/bench_*; do echo "== $$b"; $$b || exit 1; done

# The fuzz targets with clang and libFuzzer in their own build, each run FUZZ_SECONDS.
fuzz:
	@scripts/install-deps.sh fuzz
	cmake -S . -B $(BUILD)-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVO_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
	cmake --build $(BUILD)-fuzz -j $(JOBS)
	scripts/fuzz.sh $(BUILD)-fuzz $(FUZZ_SECONDS)

# The headless program as WebAssembly for node: build-wasm/tavo.js. This machine's node
# does not search Debian's node modules, which emscripten needs.
wasm:
	@scripts/install-deps.sh wasm
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B build-wasm -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	NODE_PATH=/usr/share/nodejs cmake --build build-wasm -j $(JOBS)

# The end-to-end tests on build-wasm/tavo.js under node (the tools they use are native),
# each run's recording compared with the native program's.
test-wasm: wasm build
	cmake -S . -B build-node -DCMAKE_BUILD_TYPE=Release \
	  -DTAVO_E2E_PROGRAM="node;$(CURDIR)/build-wasm/tavo.js" \
	  -DTAVO_E2E_NATIVE=$(CURDIR)/$(BUILD)/tavo $(CMAKE_FLAGS)
	cmake --build build-node -j $(JOBS) --target e2e_png_probe e2e_score_file e2e_hold
	cd build-node && ctest --output-on-failure -j $(JOBS) -R '^e2e_'

# The game as one web page, build-web/tavo.html: open it in a browser, from disk or from
# any static server. test-web runs the browser tests; play-web serves the page here.
web:
	@scripts/install-deps.sh web
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DTAVO_PLATFORM=web $(CMAKE_FLAGS)
	NODE_PATH=/usr/share/nodejs cmake --build build-web -j $(JOBS)

test-web: web
	cd build-web && ctest --output-on-failure

play-web: web
	@echo "Open http://localhost:8000/tavo.html (Ctrl+C ends the server)"
	cd build-web && python3 -m http.server --bind 127.0.0.1 8000

# The game for 64-bit Windows, cross-compiled with mingw-w64: build-windows/tavo.exe and
# build-windows/tavo-3.0-windows-x86_64.zip. Its libraries are built once, from Debian's
# sources, into build-windows-deps/. test-windows runs its tests under Wine.
windows:
	@scripts/install-deps.sh windows
	cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build build-windows -j $(JOBS)

test-windows: windows
	JOBS=$(JOBS) CMAKE_FLAGS="$(CMAKE_FLAGS)" scripts/test-windows.sh

format:
	$(CLANG_FORMAT) -i $$(git ls-files '*.cpp' '*.h')

# Fails, naming each place, where a tracked source is not formatted as `make format` would.
check-format:
	@scripts/install-deps.sh lint
	$(CLANG_FORMAT) --dry-run -Werror $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-asan $(BUILD)-fuzz build-wasm build-node build-web \
	  build-windows build-windows-deps build-wine
