# The project's front door: `make play` and `make test`.
BUILD ?= build
JOBS ?= 2
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps configure build test sanitize-server play fuzz bench package clean

all: build

deps:
	@scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

configure: $(BUILD)/build.ninja

build: deps configure
	cmake --build $(BUILD) -j$(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS) --timeout 600

# The server's tests again, built with AddressSanitizer and UBSan.
SANITIZE = -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
sanitize-server: deps
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_GUI=OFF -DVELMORA_BENCH=OFF \
	  -DCMAKE_CXX_FLAGS="$(SANITIZE)" -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE)"
	cmake --build build-asan -j$(JOBS) --target server_tests
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 build-asan/bin/server_tests

# Only the programs play runs, and the sound set the client plays: the tests
# and the bench are not built for it.
PLAY_TARGETS = velmora velmora-server orsetta velmora_sounds
play: deps configure
	cmake --build $(BUILD) -j$(JOBS) --target $(PLAY_TARGETS)
	@scripts/play.sh $(BUILD)

# The Debian packages velmora and velmora-server, into $(BUILD)/packages/.
# Only what they hold is built; the voices must have been made (espeak-ng at
# build time), so that the package does not need it.
package: deps configure
	cmake --build $(BUILD) -j$(JOBS) --target velmora_package_files
	@ls $(BUILD)/common/pkwvz/vstd*.wav >/dev/null 2>&1 || \
	  { echo "make package: no voices were made (is espeak-ng installed?)"; exit 1; }
	rm -rf $(BUILD)/packages
	cd $(BUILD) && cpack -G DEB
	@ls -l $(BUILD)/packages/*.deb

bench: build
	$(BUILD)/bin/velmora-bench

fuzz: deps
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVELMORA_GUI=OFF -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF -DVELMORA_FUZZ=ON
	cmake --build build-fuzz -j$(JOBS) --target fuzz_targets
	@echo "targets in build-fuzz/bin: cards_fuzz client_dispatch_fuzz server_connection_fuzz lobby_link_fuzz ini_fuzz"
	@echo "run one on a copy of its corpus, e.g.:"
	@echo "  mkdir -p /tmp/corpus && build-fuzz/bin/client_dispatch_fuzz -max_total_time=600 /tmp/corpus fuzz/corpus/client_dispatch"

clean:
	rm -rf $(BUILD) build-fuzz build-asan
