import { describe, expect, it } from "vitest";
import { cropAvatarImage, type AvatarCrop, type CropDevices } from "./avatarCrop";

function devices(options: { width?: number; height?: number; noContext?: boolean; noBlob?: boolean; loadFails?: boolean } = {}) {
  const drawn: unknown[][] = [];
  const encoded: Array<{ type: string; quality: number; width: number; height: number }> = [];
  const loaded: string[] = [];
  const fake: CropDevices = {
    loadImage: async (address) => {
      loaded.push(address);
      if (options.loadFails) throw new Error("头像图片加载失败，请重新选择图片");
      return { naturalWidth: options.width ?? 4000, naturalHeight: options.height ?? 3000 };
    },
    createCanvas: () => {
      const canvas = {
        width: 0,
        height: 0,
        getContext: () => (options.noContext ? null : { drawImage: (...args: unknown[]) => void drawn.push(args.slice(1)) }),
        toBlob: (done: (blob: Blob | null) => void, type: string, quality: number) => {
          encoded.push({ type, quality, width: canvas.width, height: canvas.height });
          done(options.noBlob ? null : new Blob([new Uint8Array([0xff, 0xd8])], { type }));
        },
      };
      return canvas;
    },
  };
  return { fake, drawn, encoded, loaded };
}

const crop = (over: Partial<AvatarCrop> = {}): AvatarCrop => ({
  sourceUrl: "blob:picture",
  fileName: "cover.final.png",
  cropX: 10,
  cropY: 10,
  cropWidth: 80,
  cropHeight: 80,
  ...over,
});

describe("cropping the avatar", () => {
  it("draws the source rectangle onto the whole canvas and encodes a named JPEG", async () => {
    const d = devices();
    const file = await cropAvatarImage(crop(), d.fake);
    expect(d.loaded).toEqual(["blob:picture"]);
    expect(d.drawn).toEqual([[400, 300, 3200, 2400, 0, 0, 512, 384]]);
    expect(d.encoded).toEqual([{ type: "image/jpeg", quality: 0.92, width: 512, height: 384 }]);
    expect(file.name).toBe("cover.final-avatar.jpg");
    expect(file.type).toBe("image/jpeg");
  });

  it("enlarges a small picture to the output side", async () => {
    const d = devices({ width: 200, height: 100 });
    await cropAvatarImage(crop({ cropX: 0, cropY: 0, cropWidth: 100, cropHeight: 100, fileName: ".png" }), d.fake);
    expect(d.encoded[0]).toMatchObject({ width: 512, height: 256 });
  });

  it.each([
    ["no drawing context", { noContext: true }, "无法创建头像裁剪画布"],
    ["no picture from the encoder", { noBlob: true }, "头像裁剪失败"],
    ["a picture that does not load", { loadFails: true }, "头像图片加载失败，请重新选择图片"],
  ])("fails on %s", async (_name, options, text) => {
    await expect(cropAvatarImage(crop(), devices(options).fake)).rejects.toThrow(text);
  });
});
