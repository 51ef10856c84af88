# Two commands for everyone: `make run` and `make test`. Each installs what is missing, builds what is stale, then runs.
BUILD   := build
JOBS    ?= 2
SHARED  ?= ../shared

SAN     := build-san
FUZZ_SECONDS ?= 600

.PHONY: all setup native web launcher run test test-native test-web test-sanitize test-windows sanitize fuzz bench windows datasets clean

all: native web launcher

setup:
	@scripts/bootstrap.sh

$(BUILD)/CMakeCache.txt: | setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

native: setup $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS) --target lodrin-cli lodrin-tests $(if $(wildcard bench/*.cpp),lodrin-bench)

# The browser application (WebAssembly engine + Vite build into web/dist).
web: native
	@if [ -f web/package.json ]; then cd web && npm run build; fi

# The desktop launcher embeds web/dist, so it is built after the web app.
launcher: web
	@if [ -f launcher/CMakeLists.txt ]; then cmake --build $(BUILD) -j$(JOBS) --target lodrin launcher-tests; fi

run: all
	$(BUILD)/lodrin

test: all test-native test-web test-sanitize test-windows

test-native: native
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

test-web: web launcher
	@if [ -f web/package.json ]; then cd web && npm test; fi

# The native suites and the fuzz targets built with AddressSanitizer and UBSan (clang).
$(SAN)/CMakeCache.txt: | setup
	cmake -S . -B $(SAN) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ -DLODRIN_SANITIZE=ON

sanitize: setup $(SAN)/CMakeCache.txt
	cmake --build $(SAN) -j$(JOBS) --target lodrin-tests launcher-tests fuzz-targets

# Every unit test under the sanitizers, then every committed seed and crash reproducer once
# through its fuzz target.
test-sanitize: sanitize
	scripts/sanitized-tests.sh $(SAN)

# Each fuzz target for FUZZ_SECONDS (default 600) at low priority; new finds stay in
# $(SAN)/fuzz-found/, crashes land in fuzz/crashes/<target>/ to be committed as reproducers.
fuzz: sanitize
	scripts/fuzz.sh $(SAN) $(FUZZ_SECONDS)

bench: native
	$(BUILD)/lodrin-bench --benchmark_min_time=0.2

windows: web
	@if [ -f launcher/windows.mk ]; then $(MAKE) -f launcher/windows.mk; fi

# dist/Lodrin.exe under Wine against stand-in browsers built with mingw.
test-windows: windows
	launcher/tests/wine/check.sh dist/Lodrin.exe web/dist

# Rebuild datasets/ from the raw market files (needs the shared folder beside this checkout).
datasets: native
	$(BUILD)/lodrin-cli dataset build --market $(SHARED)/market-data --vault $(SHARED)/vault --out datasets

clean:
	rm -rf $(BUILD) $(SAN) dist web/dist
