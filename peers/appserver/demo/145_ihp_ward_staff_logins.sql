-- Ward 1's doctor and nurse log in (D6901 / doctor123, N6903 / nurse123) with the
-- clinicians' role, so the doctor's and the nurse's workstations, which open on the
-- operator's own patients, show the demo stays they are responsible for.
update T_Bas_Personnel_Files set roleid = 5 where id in (6901, 6903) and roleid is null;

insert or ignore into T_Bas_user(personnelfilesid, soCode, password, recipelevel, titles, state)
  select 6901, '1', 'pbkdf2$3268a10a8a00afdc1bb167e65ca904391753c98a1cc78f280b817f5ae70d5ce8',
         '1', '3', 0
  where not exists (select 1 from T_Bas_user where personnelfilesid = 6901);
insert or ignore into T_Bas_user(personnelfilesid, soCode, password, recipelevel, titles, state)
  select 6903, '2', 'pbkdf2$3fac09864ee80a5e2460bd22a4d853481d3c1a4d105c590638e949d4fec250ef',
         '0', '4', 0
  where not exists (select 1 from T_Bas_user where personnelfilesid = 6903);

insert or ignore into t_ihp_user_ward(wardId, userId, Groupboxid) values
  (1, 6901, 1001), (1, 6903, 1001);
