// Turns the chosen picture and its crop into the JPEG file that is uploaded as the avatar.
import { avatarFileName, AVATAR_QUALITY, AVATAR_TYPE, cropOutputSize, cropSourceRect, type CropRect } from "./avatarCropRules";

export interface AvatarCrop extends CropRect {
  /** Object address of the chosen file. */
  sourceUrl: string;
  fileName: string;
}

export interface CropImage {
  naturalWidth: number;
  naturalHeight: number;
}

interface CropCanvas {
  width: number;
  height: number;
  getContext(kind: "2d"): { drawImage(...args: unknown[]): void; imageSmoothingQuality?: string } | null;
  toBlob(done: (blob: Blob | null) => void, type: string, quality: number): void;
}

/** What the crop needs of the page; tests hand in their own. */
export interface CropDevices {
  loadImage(address: string): Promise<CropImage>;
  createCanvas(): CropCanvas;
}

/** A loaded picture element; fails when the picture cannot be loaded. */
export function loadImage(address: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.decoding = "async";
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error("头像图片加载失败，请重新选择图片"));
    image.src = address;
  });
}

const pageDevices: CropDevices = {
  loadImage,
  createCanvas: () => document.createElement("canvas") as unknown as CropCanvas,
};

export async function cropAvatarImage(crop: AvatarCrop, devices: CropDevices = pageDevices): Promise<File> {
  const image = await devices.loadImage(crop.sourceUrl);
  const source = cropSourceRect(image.naturalWidth, image.naturalHeight, crop);
  const size = cropOutputSize(source);
  const canvas = devices.createCanvas();
  canvas.width = size.width;
  canvas.height = size.height;
  const context = canvas.getContext("2d");
  if (!context) throw new Error("无法创建头像裁剪画布");
  // Large reductions look noticeably better with the browser's best resampling.
  context.imageSmoothingQuality = "high";
  context.drawImage(image, source.sx, source.sy, source.sw, source.sh, 0, 0, size.width, size.height);
  const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, AVATAR_TYPE, AVATAR_QUALITY));
  if (!blob) throw new Error("头像裁剪失败");
  return new File([blob], avatarFileName(crop.fileName), { type: AVATAR_TYPE });
}
