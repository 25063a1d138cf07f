# make run: install what is missing, build, start the game.
# make test: the same, then every test.
# make package: the same, then a Debian package in the build directory.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: run test bench package wasm test-wasm deps build clean format

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/tavo $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

package: build
	cmake --build $(BUILD) --target package

bench: deps
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DTAVO_BENCH=ON
	cmake --build $(BUILD)-bench -j $(JOBS)
	@for b in $(BUILD)-bench/bench_*; do echo "== $$b"; $$b || exit 1; done

# The headless program as WebAssembly for node: build-wasm/tavo.js. This machine's node
# does not search Debian's node modules, which emscripten needs.
wasm:
	@scripts/install-deps.sh wasm
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B build-wasm -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	NODE_PATH=/usr/share/nodejs cmake --build build-wasm -j $(JOBS)

# The end-to-end tests on build-wasm/tavo.js under node (the tools they use are native).
test-wasm: wasm
	cmake -S . -B build-node -DCMAKE_BUILD_TYPE=Release \
	  -DTAVO_E2E_PROGRAM="node;$(CURDIR)/build-wasm/tavo.js" $(CMAKE_FLAGS)
	cmake --build build-node -j $(JOBS) --target e2e_png_probe e2e_score_file
	cd build-node && ctest --output-on-failure -j $(JOBS) -R '^e2e_'

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-asan build-wasm build-node
