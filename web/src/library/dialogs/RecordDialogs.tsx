// The singer dialog (with the avatar cropped in the page) and the album dialog.
import { useEffect, useRef, useState, type FormEvent } from "react";
import { formatErrorMessage, type Album, type Singer } from "../../api";
import { CustomSelect } from "../../shared/components/CustomSelect";
import type { AvatarCrop } from "./avatarCrop";
import { DEFAULT_CROP } from "./avatarCropRules";
import { AvatarCropEditor } from "./AvatarCropEditor";
import { PartlySavedError, useSaveAlbum, useSaveSinger } from "./catalogueMutations";
import { DialogActions, DialogFailure, DialogFrame } from "../../auth/components/DialogFrame";
import { closeLibraryDialog, useDialogBusy, useDialogFailure, useLibraryDialogStore } from "./libraryDialogStore";
import {
  albumCoverFailure,
  albumDialogTexts,
  albumFormOf,
  albumInputOf,
  EMPTY_ALBUM_FORM,
  EMPTY_SINGER_FORM,
  isPictureFile,
  singerDialogTexts,
  singerFormOf,
  singerInputOf,
  singerPictureFailure,
  type AlbumForm,
  type SingerForm,
} from "./recordDialogRules";
import type { DialogNoticeProps } from "./SongDialogs";

const begin = () => useLibraryDialogStore.getState().begin();
const setFailure = (text: string) => useLibraryDialogStore.getState().setFailure(text);

function TextField({
  label,
  value,
  onChange,
  wide = false,
  inputMode,
}: {
  label: string;
  value: string;
  onChange: (v: string) => void;
  wide?: boolean;
  inputMode?: "numeric";
}) {
  return (
    <label className={`dialog-field${wide ? " dialog-form-wide" : ""}`}>
      {label}
      <input value={value} inputMode={inputMode} onChange={(event) => onChange(event.target.value)} />
    </label>
  );
}

export function SingerDialog({ singer, onNotice, onLateFailure }: { singer: Singer | null } & DialogNoticeProps) {
  const [form, setForm] = useState<SingerForm>(() => (singer ? singerFormOf(singer) : { ...EMPTY_SINGER_FORM }));
  const [crop, setCrop] = useState<AvatarCrop | null>(null);
  const busy = useDialogBusy();
  const failure = useDialogFailure();
  const save = useSaveSinger();
  const texts = singerDialogTexts(form, busy);

  // The picture's object address lives as long as the picture is chosen in the dialog; a save
  // takes the file itself and makes its own.
  const shownUrl = useRef<string | null>(null);
  const chosenFile = useRef<File | null>(null);
  useEffect(
    () => () => {
      if (shownUrl.current) URL.revokeObjectURL(shownUrl.current);
    },
    [],
  );
  const replacePicture = (next: { crop: AvatarCrop; file: File } | null) => {
    if (shownUrl.current && shownUrl.current !== next?.crop.sourceUrl) URL.revokeObjectURL(shownUrl.current);
    shownUrl.current = next?.crop.sourceUrl ?? null;
    chosenFile.current = next?.file ?? null;
    setCrop(next?.crop ?? null);
  };

  const choose = (file: File | undefined) => {
    if (!file) return;
    if (!isPictureFile(file)) {
      setFailure("请选择图片文件作为歌手头像");
      return;
    }
    replacePicture({ crop: { sourceUrl: URL.createObjectURL(file), fileName: file.name, ...DEFAULT_CROP }, file });
    setFailure("");
  };

  const field = (key: keyof SingerForm) => (value: string) => setForm((f) => ({ ...f, [key]: value }));

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const input = singerInputOf(form);
    if (!input.ok) {
      setFailure(input.failure);
      return;
    }
    const isNew = form.id === undefined;
    const avatar = crop && chosenFile.current ? { file: chosenFile.current, crop: { ...crop } } : null;
    onNotice("");
    const ticket = begin();
    try {
      await save.mutateAsync({ id: form.id, input: input.value, avatar });
      onNotice(isNew ? "歌手已创建" : "歌手信息已更新");
      ticket.close();
    } catch (error) {
      const text =
        error instanceof PartlySavedError && error.createdId !== null
          ? singerPictureFailure(formatErrorMessage(error.reason))
          : formatErrorMessage(error instanceof PartlySavedError ? error.reason : error);
      if (error instanceof PartlySavedError && error.createdId !== null && ticket.isCurrent()) {
        const createdId = error.createdId;
        setForm((f) => ({ ...f, id: createdId }));
      }
      if (!ticket.fail(text)) onLateFailure(text);
    } finally {
      ticket.end();
    }
  };

  return (
    <DialogFrame
      titleId="edit-singer-title"
      title={texts.heading}
      explanation="拖动裁剪框选择位置，拖拽边缘或角点调整宽高。"
      closable
      onClose={closeLibraryDialog}
      className="library-edit-dialog"
    >
      <form className="stack-form dialog-form-grid" onSubmit={submit}>
        <TextField label="歌手名称" value={form.name} onChange={field("name")} />
        <TextField label="风格" value={form.genre} onChange={field("genre")} />
        <TextField label="语种" value={form.language} onChange={field("language")} />
        <TextField label="简介" value={form.intro} onChange={field("intro")} />
        <div className="avatar-crop-field dialog-form-wide">
          <div className="avatar-crop-head">
            <span>头像</span>
            <label className="avatar-file-button">
              选择图片
              <input
                type="file"
                accept="image/*"
                hidden
                onChange={(event) => {
                  choose(event.target.files?.[0]);
                  event.target.value = "";
                }}
              />
            </label>
          </div>
          {crop ? (
            <AvatarCropEditor crop={crop} onChange={setCrop} onRemove={() => replacePicture(null)} />
          ) : (
            <div className="avatar-crop-empty">未选择头像图片</div>
          )}
        </div>
        <DialogFailure text={failure} wide />
        <DialogActions wide closable onCancel={closeLibraryDialog} submitLabel={texts.submit} submitDisabled={busy} />
      </form>
    </DialogFrame>
  );
}

export function AlbumDialog({ album, singers, onNotice, onLateFailure }: { album: Album | null; singers: Singer[] } & DialogNoticeProps) {
  const [form, setForm] = useState<AlbumForm>(() => (album ? albumFormOf(album) : { ...EMPTY_ALBUM_FORM }));
  const [cover, setCover] = useState<File | null>(null);
  const busy = useDialogBusy();
  const failure = useDialogFailure();
  const save = useSaveAlbum();
  const texts = albumDialogTexts(form, busy, cover?.name ?? null);
  const singerOptions = [{ value: "", label: "未指定" }, ...singers.map((s) => ({ value: String(s.id), label: s.name }))];
  const field = (key: keyof AlbumForm) => (value: string) => setForm((f) => ({ ...f, [key]: value }));

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const input = albumInputOf(form);
    if (!input.ok) {
      setFailure(input.failure);
      return;
    }
    onNotice("");
    const ticket = begin();
    try {
      await save.mutateAsync({
        id: form.id,
        input: input.value,
        cover,
        onRecordSaved: (created) => onNotice(created ? "专辑已创建" : "专辑信息已更新"),
      });
      ticket.close();
    } catch (error) {
      const text =
        error instanceof PartlySavedError && error.createdId !== null
          ? albumCoverFailure(formatErrorMessage(error.reason))
          : formatErrorMessage(error instanceof PartlySavedError ? error.reason : error);
      if (error instanceof PartlySavedError && error.createdId !== null && ticket.isCurrent()) {
        const createdId = error.createdId;
        setForm((f) => ({ ...f, id: createdId }));
      }
      if (!ticket.fail(text)) onLateFailure(text);
    } finally {
      ticket.end();
    }
  };

  return (
    <DialogFrame
      titleId="edit-album-title"
      title={texts.heading}
      explanation="专辑用于云端歌曲归档，歌曲文件仍从上传与整理进入。"
      closable
      onClose={closeLibraryDialog}
      className="library-edit-dialog"
    >
      <form className="stack-form dialog-form-grid" onSubmit={submit}>
        <TextField label="专辑名称" value={form.title} onChange={field("title")} wide />
        <div className="dialog-field">
          歌手
          <CustomSelect
            ariaLabel="专辑歌手"
            value={singerOptions.some((o) => o.value === form.singerId) ? form.singerId : ""}
            options={singerOptions}
            onChange={field("singerId")}
          />
        </div>
        <TextField label="发行年份" value={form.publishYear} onChange={field("publishYear")} inputMode="numeric" />
        <TextField label="唱片公司" value={form.company} onChange={field("company")} />
        <TextField label="风格" value={form.genre} onChange={field("genre")} />
        <TextField label="简介" value={form.description} onChange={field("description")} wide />
        <label className="dialog-field dialog-form-wide file-replace-field">
          专辑封面（可选）
          <input type="file" accept="image/*" onChange={(event) => setCover(event.target.files?.[0] ?? null)} />
          <small>{texts.coverHint}</small>
        </label>
        <DialogFailure text={failure} wide />
        <DialogActions wide closable onCancel={closeLibraryDialog} submitLabel={texts.submit} submitDisabled={busy} />
      </form>
    </DialogFrame>
  );
}
