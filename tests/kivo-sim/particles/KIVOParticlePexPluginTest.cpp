/*
 * Writes small emitter descriptions into a temporary folder, loads them through the Lua binding
 * and checks the numbers derived from them, such as registers reserved, surge size and interval,
 * and texture path. A load stores its result in the Lua global p, so the C++ object behind it can
 * be fetched only afterwards. The last tests run that object's init and then its render on plain
 * float arrays: four floats of position and direction, then the plugin's own registers.
 */
#include "kivo-sim/particles/KIVOParticlePexPlugin.h"
#include "kivo-sim/particles/KIVOParticleSystem.h"
#include "kivo-sim/sim/SimTestContext.h"
#include "qx-util/FileFixtures.h"
#include "qx-vfs/QXVfsFileSystem.h"
#include "qx-vfs/ZipFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Description files written into a scratch folder and loaded from Lua.
class ParticlePexPluginTest : public ::testing::Test {
protected:
	// A file whose root holds the elements given.
	std::string WriteFile(const std::string& name, const std::string& elements) {
		return mDir.Write(name, "<?xml version=\"1.0\"?>\n<particleEmitterConfig>\n" + elements +
			"</particleEmitterConfig>\n");
	}

	// Loads the file as global p and prints what the script asks of it.
	std::string Loaded(const std::string& path, const std::string& printed) {
		// Warnings logged while loading come out before the printed values, so only the last line
		// is kept. The path sits in a single-quoted Lua string and must hold no quote.
		return LastLine(mContext.RunCaptured("p = KIVOParticlePexPlugin.load('" + path + "') print(" + printed + ")"));
	}

	// The closing newlines go first: otherwise rfind would stop at the final one and the result
	// would be empty.
	static std::string LastLine(std::string text) {
		while (!text.empty() && text.back() == '\n') text.pop_back();
		const size_t start = text.rfind('\n');
		return start == std::string::npos ? text : text.substr(start + 1);
	}

	KIVOParticlePexPlugin* Plugin() { return GlobalObject<KIVOParticlePexPlugin>("p"); }

	SimTestContext mContext;
	TempDir mDir;
};

// the blend mode last: a call inside an argument list gives one value
const char* const kEverything = "p:getSize(), p:getEmission(), p:getFrequency(), p:getMaxParticles(), p:getDuration(), "
								"p:getTextureName(), p:getBlendMode()";

} // namespace

TEST_F(ParticlePexPluginTest, RegistersAreReservedForEachVarianceInFileOrder) {
	struct Case {
		const char* elements;
		const char* expected; // getSize
	};
	// Four registers are the base, and a variance adds one for each nonzero channel: red and alpha
	// of 0.5 give 4 + 2 = 6. A key given twice counts twice. The emitter type in force when a
	// variance is read matters, so rotatePerSecondVariance ahead of emitterType 1 adds none. A
	// fifth colour attribute is ignored: 4 + 4 + 1 = 9.
	const Case cases[] = {
		{"<angleVariance value='0'/><speedVariance value='0'/><startColorVariance red='0' green='0' blue='0' alpha='0'/>",
			"4"},
		{"<emitterType value='1'/><maxRadiusVariance value='0'/>", "4"},
		{"<startColorVariance red='0' green='0.5' blue='0' alpha='0.5'/>", "6"},
		{"<speedVariance value='1'/><speedVariance value='2'/>", "6"},
		{"<rotatePerSecondVariance value='3'/><emitterType value='1'/>", "4"},
		{"<finishColorVariance red='1' green='1' blue='1' alpha='1' extra='1'/><FinishParticleSizeVariance value='1'/>",
			"9"},
		{"<finishParticleSizeVariance value='1'/>", "4"}, // keys are compared with their case
	};
	for (const Case& test : cases) {
		EXPECT_EQ(Loaded(WriteFile("case.pex", test.elements), "p:getSize()"), test.expected) << test.elements;
	}
}

TEST_F(ParticlePexPluginTest, EmissionAndFrequencyKeepSurgesAtLeastAFiftiethApart) {
	struct Case {
		const char* elements;
		const char* expected; // emission, frequency, lifespan
	};
	// 500 particles over 2 seconds are 0.004 s apart; 13 to a surge gives 0.052 s, where 12 would
	// give 0.048. A variance wider than the lifespan is cut at zero, so 1 and 2 give 0 to 3, while
	// the rate still uses the middle value: 10 / 1, or 0.1 s.
	const Case cases[] = {
		{"<maxParticles value='500'/><particleLifeSpan value='2'/>", "13 0.052 2 2"},
		{"<maxParticles value='10'/><particleLifeSpan value='2'/>", "1 0.2 2 2"},
		{"<maxParticles value='10'/><particleLifeSpan value='1'/><particleLifespanVariance value='2'/>", "1 0.1 0 3"},
		// no particles or no life: nothing to emit
		{"<maxParticles value='0'/><particleLifeSpan value='2'/>", "0 0 2 2"},
		{"<maxParticles value='10'/>", "0 0 0 0"},
		{"<maxParticles value='abc'/><particleLifeSpan value='2abc'/>", "0 0 2 2"},
	};
	for (const Case& test : cases) {
		// getLifespan returns two values, so it has to come last for both to reach format.
		EXPECT_EQ(Loaded(WriteFile("case.pex", test.elements),
					  "string.format('%g %.3g %g %g', p:getEmission(), p:getFrequency(), p:getLifespan())"),
			test.expected)
			<< test.elements;
	}
	// more per surge than a pool holds: the most a pool holds, at the
	// interval that count gives
	Loaded(WriteFile("flood.pex", "<maxParticles value='4000000000'/><particleLifeSpan value='0.0001'/>"), "");
	ASSERT_NE(Plugin(), nullptr);
	EXPECT_EQ(Plugin()->GetEmission(), KIVOParticleSystem::MAX_PARTICLES);
	// Compared exactly, so the expected value repeats the order of float operations; regrouping
	// the factors could change the last bit.
	EXPECT_EQ(Plugin()->GetFrequency(),
		1.0f / (4000000000.0f / 0.0001f) * static_cast<float>(KIVOParticleSystem::MAX_PARTICLES));
}

TEST_F(ParticlePexPluginTest, MissingKeysReadAsDefinedDefaults) {
	const std::string path = WriteFile("empty.pex", "<unknownKey value='3'/><speed/>");
	EXPECT_EQ(Loaded(path, kEverything), "4\t0\t0\t0\t0\t\t2\t5");
	// The lower corner is the negated variance, and a negated float zero prints as -0.
	EXPECT_EQ(Loaded(path, "p:getRect()"), "-0\t-0\t0\t0");
}

TEST_F(ParticlePexPluginTest, ValuesComeFromTheAttributesWhateverTheirNames) {
	// Attributes count by position, so count='40' serves as well as value, and the rectangle uses
	// just the first two of the position variance. The GL factors 770 and 1 come back as 7 and 2,
	// in the engine's own numbering.
	const std::string path = WriteFile("fire.pex",
		"<maxParticles count='40'/><duration value='-1'/>"
		"<sourcePositionVariance x='10' y='20' z='30'/>"
		"<blendFuncSource value='770'/><blendFuncDestination value='1'/>"
		"<texture name='fire.png'/>\n");
	// no lifespan: nothing to emit
	EXPECT_EQ(Loaded(path, kEverything), "4\t0\t0\t40\t-1\t" + mDir.Path() + "fire.png\t7\t2");
	EXPECT_EQ(Loaded(path, "p:getRect()"), "-10\t-20\t10\t20");
}

TEST_F(ParticlePexPluginTest, AnUnknownBlendFactorKeepsTheDefaultAndTheLoadGoesOn) {
	const std::string path = WriteFile("blend.pex",
		"<blendFuncSource value='36053'/><blendFuncDestination value='-3'/><maxParticles value='8'/>");
	// The whole output is needed here: the warnings precede the printed values, and Loaded would
	// drop them.
	const std::string output = mContext.RunCaptured(
		"p = KIVOParticlePexPlugin.load('" + path + "') print(p:getBlendMode()) print(p:getMaxParticles())");
	EXPECT_NE(output.find("blendFuncSource 36053 is no GL blend factor"), std::string::npos) << output;
	EXPECT_NE(output.find("blendFuncDestination -3 is no GL blend factor"), std::string::npos) << output;
	EXPECT_NE(output.find("2\t5\n8\n"), std::string::npos) << output;
}

TEST_F(ParticlePexPluginTest, FilesThatAreNoDescriptionGiveAnEmptyPluginOrNothing) {
	const std::string notXml = mDir.Write("text.pex", "this is not XML <<<");
	// Size 0 tells a failed parse from a valid description without keys, which has 4.
	EXPECT_EQ(Loaded(notXml, kEverything), "0\t0\t0\t0\t0\t\t2\t5");

	std::string deep = "<a>";
	for (int i = 0; i < 600; ++i) deep += "<b x='1'>";
	const std::string deepFile = mDir.Write("deep.pex", deep);
	EXPECT_EQ(Loaded(deepFile, "p:getSize()"), "0");

	EXPECT_EQ(Loaded(mDir.Path() + "missing.pex", "p"), "nil");
	const std::string folder = mDir.Path() + "folder.pex";
	// Writing a file beneath it makes folder.pex a directory: a path that exists but is no file.
	mDir.Write("folder.pex/inside", "x");
	EXPECT_EQ(Loaded(folder, "p"), "nil");
	// select('#') counts the results, telling no value at all from an explicit nil, which would
	// count as 1.
	const std::string wrongKind = mContext.RunCaptured("print(select('#', KIVOParticlePexPlugin.load(12)))");
	EXPECT_NE(wrongKind.find("Param type mismatch: check function call"), std::string::npos) << wrongKind;
	EXPECT_EQ(LastLine(wrongKind), "0");
}

TEST_F(ParticlePexPluginTest, AFileLoadsFromAMountedZip) {
	const std::string path = mDir.Write("game.zip",
		ZipBuilder()
			.Add("fx/smoke.pex", "<c>\r\n<maxParticles value='30'/>\r\n<texture name='smoke.png'/></c>", ZipBuilder::kDeflated)
			.Build());
	ASSERT_EQ(QXVfsFileSystem::Get().Mount("/game", path.c_str()), 0);
	EXPECT_EQ(Loaded("/game/fx/smoke.pex", "p:getMaxParticles(), p:getTextureName()"), "30\t/game/fx/smoke.png");
}

TEST_F(ParticlePexPluginTest, GravityParticlesFallAndTakeTheirColoursOverTheirLife) {
	const std::string path = WriteFile("gravity.pex",
		"<gravity x='0' y='-100'/><speed value='0'/><angle value='90'/>"
		"<startColor red='1' green='0' blue='0' alpha='1'/><finishColor red='0' green='0' blue='1' alpha='0'/>"
		"<startParticleSize value='4'/><finishParticleSize value='4'/>"
		"<startColorVariance red='0.5' green='0' blue='0' alpha='0'/><startColor red='0.1'/>");
	Loaded(path, "p");
	KIVOParticlePexPlugin* plugin = Plugin();
	ASSERT_NE(plugin, nullptr);
	// The base of four and one for the red variance. The later startColor reserves nothing but
	// moves the middle of the range to 0.1, so red runs from 0.1 - 0.5, cut at 0, to 0.6.
	ASSERT_EQ(plugin->GetSize(), 5);
	float registers[9] = {3.0f, 4.0f, 1.0f, 0.0f};
	float* user = registers + 4;
	srand(3);
	plugin->InitParticle(registers, user);
	// the start red, drawn between 0 and 0.6
	EXPECT_GE(user[0], 0.0f);
	EXPECT_LE(user[0], 0.6f);
	// heading of (1, 0) plus 90 degrees: straight up
	EXPECT_NEAR(registers[2], 0.0f, 1e-6f);
	EXPECT_NEAR(registers[3], 1.0f, 1e-6f);
	EXPECT_EQ(user[1], 3.0f);
	EXPECT_EQ(user[2], 4.0f);

	AKUParticleSprite sprite {};
	// Ages 0 to 0.5 of a 2 second term make a step of one second. The velocity changes before the
	// position does, so y ends at 4 - 100 = -96; the other order would leave it at 4.
	plugin->RenderParticle(registers, user, sprite, 0.0f, 0.5f, 2.0f);
	EXPECT_FLOAT_EQ(user[4], -100.0f);
	EXPECT_FLOAT_EQ(registers[1], 4.0f - 100.0f);
	EXPECT_FLOAT_EQ(sprite.mYLoc, registers[1]);
	EXPECT_FLOAT_EQ(sprite.mRed, user[0] * 0.5f);
	EXPECT_FLOAT_EQ(sprite.mBlue, 0.5f);
	EXPECT_FLOAT_EQ(sprite.mAlpha, 0.5f);
	EXPECT_EQ(sprite.mXScl, 4.0f);
	EXPECT_EQ(sprite.mGfxID, 1);
}

TEST_F(ParticlePexPluginTest, RadialParticlesTurnAboutTheirStartAsTheRadiusShrinks) {
	const std::string path = WriteFile("radial.pex",
		"<emitterType value='1'/><rotatePerSecond value='90'/><maxRadius value='10'/><minRadius value='0'/>");
	Loaded(path, "p");
	KIVOParticlePexPlugin* plugin = Plugin();
	ASSERT_NE(plugin, nullptr);
	float registers[8] = {1.0f, 1.0f, 0.0f, 0.0f};
	float* user = registers + 4;
	plugin->InitParticle(registers, user);
	// Init moves the particle from its centre at x 1 out to the full radius, 10 away at angle 0.
	EXPECT_FLOAT_EQ(registers[0], 11.0f);
	EXPECT_EQ(user[2], 90.0f);
	AKUParticleSprite sprite {};
	plugin->RenderParticle(registers, user, sprite, 0.0f, 0.5f, 2.0f);
	// a second of a two-second life: a quarter turn, half the radius
	EXPECT_FLOAT_EQ(user[3], 90.0f);
	EXPECT_NEAR(sprite.mXLoc, 1.0f, 1e-5f);
	EXPECT_NEAR(sprite.mYLoc, 1.0f - 5.0f, 1e-5f);
}

TEST_F(ParticlePexPluginTest, APluginNoFileFilledLeavesParticlesAlone) {
	ASSERT_EQ(mContext.Run("p = KIVOParticlePexPlugin.new() assert(p:getSize() == 0)"), 0);
	float registers[4] = {1.0f, 2.0f, 3.0f, 4.0f};
	AKUParticleSprite sprite {};
	// The user pointer is one past the array here; it may be formed but must not be read or
	// written.
	Plugin()->InitParticle(registers, registers + 4);
	Plugin()->RenderParticle(registers, registers + 4, sprite, 0.0f, 1.0f, 1.0f);
	EXPECT_EQ(registers[0], 1.0f);
	EXPECT_EQ(registers[3], 4.0f);
	EXPECT_EQ(sprite.mXLoc, 0.0f);
}
