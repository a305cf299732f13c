import {
  canResetDownloadFolder,
  formatCacheSize,
  healthFailureText,
  healthReplyText,
  initialSettingsTab,
  isSwitchOn,
  lyricFontSizeLabel,
  LYRIC_FONT_SIZE_BOUNDS,
  metadataSummaryText,
  reindexDoneText,
  settingsTabOf,
  shownCacheLimit,
  STORED_SETTINGS,
  storedSettingText,
  switchText,
} from "./settingsRules";

describe("stored settings", () => {
  it.each<[keyof typeof STORED_SETTINGS, string, string]>([
    ["resumePlayback", "music.settings.resumePlayback", "true"],
    ["resumeProgress", "music.settings.resumeProgress", "true"],
    ["autoOpenQueue", "music.settings.autoOpenQueue", "false"],
    ["lyricFontSize", "music.settings.lyricFontSize", "28"],
    ["lyricPosition", "music.settings.lyricPosition", "bottom"],
    ["downloadDir", "music.settings.downloadDir", "系统默认音乐目录"],
    ["cacheLimit", "music.settings.cacheLimit", "1gb"],
    ["downloadLyrics", "music.settings.downloadLyrics", "true"],
    ["autoCleanCache", "music.settings.autoCleanCache", "true"],
    ["activeTab", "music.settings.activeTab", "server"],
  ])("%s is stored under %s and reads %s while unset", (name, key, defaultValue) => {
    expect(STORED_SETTINGS[name]).toEqual({ key, defaultValue });
  });

  it.each([
    [null, "true", "true"],
    ["", "true", "true"],
    ["false", "true", "false"],
    [" ", "28", " "],
  ])("stored %j with default %j reads %j", (stored, defaultValue, expected) => {
    expect(storedSettingText(stored, defaultValue)).toBe(expected);
  });

  it.each([
    ["true", true],
    ["false", false],
    ["TRUE", false],
    ["1", false],
  ])("a switch stored as %j shows ticked: %s", (text, on) => {
    expect(isSwitchOn(text)).toBe(on);
  });

  it("a switch stores true and false as text", () => {
    expect([switchText(true), switchText(false)]).toEqual(["true", "false"]);
  });

  it("the lyric size slider runs from 16 to 48 in steps of 1 and its label shows the stored size", () => {
    expect(LYRIC_FONT_SIZE_BOUNDS).toEqual({ min: 16, max: 48, step: 1 });
    expect(lyricFontSizeLabel("30")).toBe("字号：30px");
  });
});

describe("tabs", () => {
  it.each([
    ["account", "account"],
    ["about", "about"],
    ["lyrics", "lyrics"],
    ["Server", "server"],
    ["skins", "server"],
    [null, "server"],
  ])("stored %j opens %s", (stored, tab) => {
    expect(initialSettingsTab(stored)).toBe(tab);
  });

  it.each([
    ["maintenance", "maintenance"],
    ["nope", null],
    [3, null],
    [undefined, null],
  ])("an event naming %j switches to %j", (detail, tab) => {
    expect(settingsTabOf(detail)).toBe(tab);
  });
});

describe("the cache-limit select", () => {
  it.each([
    ["500mb", "500mb"],
    ["1gb", "1gb"],
    ["2gb", "2gb"],
    ["5gb", "5gb"],
    ["unlimited", "unlimited"],
    // Values the cache does not know apply its default, and the select says so.
    ["10gb", "1gb"],
    ["", "1gb"],
    [null, "1gb"],
  ])("stored %j shows %s", (stored, shown) => {
    expect(shownCacheLimit(stored)).toBe(shown);
  });
});

describe("the server test's texts", () => {
  it.each([
    [401, "服务器已连通：http://127.0.0.1:18080（接口返回 401，表示服务在线但尚未登录）"],
    [200, "服务器已连通：http://127.0.0.1:18080（HTTP 200）"],
    [404, "服务器已连通：http://127.0.0.1:18080（HTTP 404）"],
    [502, "服务器已连通：http://127.0.0.1:18080（HTTP 502）"],
  ])("a reply of %i reads as reachable", (status, text) => {
    expect(healthReplyText(status, "http://127.0.0.1:18080")).toBe(text);
  });

  it.each([
    ["Failed to fetch", " 127.0.0.1:9 ", "Failed to fetch（当前地址：127.0.0.1:9）"],
    ["Failed to fetch", "   ", "Failed to fetch（当前地址：未填写）"],
  ])("no reply (%s) names the address as typed", (failure, field, text) => {
    expect(healthFailureText(failure, field)).toBe(text);
  });
});

describe("downloads and maintenance", () => {
  it.each([
    ["系统默认音乐目录", false],
    ["/home/u/Music", true],
  ])("with %j stored, 恢复默认 is enabled: %s", (stored, enabled) => {
    expect(canResetDownloadFolder(stored)).toBe(enabled);
  });

  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [1024 * 1024 - 1, "1024.0 KB"],
    [1024 * 1024, "1.0 MB"],
    [3 * 1024 ** 3, "3072.0 MB"],
  ])("%i bytes read as %s", (bytes, text) => {
    expect(formatCacheSize(bytes)).toBe(text);
  });

  it("summarises the tag cache and the lyric reindex", () => {
    expect(metadataSummaryText({ count: 3, totalBytes: 2048, artworkBytes: 1536, lyricBytes: 512 })).toBe(
      "当前缓存 3 首，约 2.0 KB（封面 1.5 KB / 歌词 512 B）。不会删除本地歌曲列表，也不会删除磁盘上的音乐文件。",
    );
    expect(reindexDoneText({ scanned: 12, updated: 5, failed: 1 })).toBe("歌词索引回填完成：扫描 12 首，更新 5 首，失败 1 首。");
  });
});
